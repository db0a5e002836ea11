#pragma once
// What the update tests make for themselves: gzip tars of any shape (the malicious ones included), and minisign keys
// and signatures from the real minisign program.
#include <filesystem>
#include <string>
#include <vector>

namespace dz::teste {

struct EntradaDoTar {
  enum class Tipo { arquivo, pasta, linkSimbolico, linkFisico };
  std::string caminho;
  Tipo tipo = Tipo::arquivo;
  /// A file's bytes, or a link's target.
  std::string conteudo;
  int modo = 0644;
};

/// Standard-alphabet base64, as the manifest and the settings carry signatures and keys.
std::string emBase64(const std::string& bytes);

/// A gzip tar holding `entradas` in that order, written by libarchive as given (no path clean-up).
std::string tarGz(const std::vector<EntradaDoTar>& entradas);

/// A package as the release makes it: the executable `dovuro-zezirezov` (0755, holding `conteudo`) and a desktop
/// entry under share/.
std::string pacoteValido(const std::string& conteudo = "#!/bin/sh\necho novo\n");

/// A throwaway minisign key pair, without a password, in `pasta`.
class ChaveDeTeste {
 public:
  explicit ChaveDeTeste(const std::filesystem::path& pasta);
  /// The public-key file's text.
  std::string publica() const;
  /// The public-key file as the settings take it: base64 of the whole file.
  std::string publicaEmBase64() const;
  /// The .minisig text of `conteudo` with `comentario` as the trusted comment; `legado`: the old unhashed form.
  std::string assinar(const std::string& conteudo, const std::string& comentario, bool legado = false) const;

 private:
  std::filesystem::path pasta_;
};

/// The trusted comment the release writes: a timestamp, the package's file name and its version.
std::string comentarioDaRelease(const std::string& versao);

}  // namespace dz::teste
