#pragma once
// A fresh folder per test, removed afterwards, with XDG_DATA_HOME pointed into it so the host's data directory is
// the test's own.
#include <filesystem>
#include <string>
#include <string_view>

namespace dz::teste {

class PastaTemporaria {
 public:
  PastaTemporaria();
  ~PastaTemporaria();
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& caminho() const { return caminho_; }
  /// The data directory the host resolves while this folder lives.
  std::filesystem::path pastaDeDados() const;

 private:
  std::filesystem::path caminho_;
};

void escreverArquivo(const std::filesystem::path& arquivo, std::string_view conteudo);
/// The whole file's bytes; empty when it cannot be read.
std::string lerArquivo(const std::filesystem::path& arquivo);

}  // namespace dz::teste
