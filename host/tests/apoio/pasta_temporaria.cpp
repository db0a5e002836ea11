/*
 * Gives a test its own directory and points XDG_DATA_HOME at "dados" inside it, for code that
 * reads the variable afterwards. The directory and its contents go with the object.
 */
#include "apoio/pasta_temporaria.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/configuracoes.hpp"

namespace dz::teste {

PastaTemporaria::PastaTemporaria() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // path.
  std::string modelo = (std::filesystem::temp_directory_path() / "dz-teste-XXXXXX").string();
  if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
  setenv("XDG_DATA_HOME", (caminho_ / "dados").c_str(), 1);
}

PastaTemporaria::~PastaTemporaria() {
  // With an error code remove_all reports failures here instead of throwing out of the destructor.
  std::error_code ignorado;
  std::filesystem::remove_all(caminho_, ignorado);
}

std::filesystem::path PastaTemporaria::pastaDeDados() const {
  return caminho_ / "dados" / std::string(configuracoes::identificador);
}

void escreverArquivo(const std::filesystem::path& arquivo, std::string_view conteudo) {
  std::filesystem::create_directories(arquivo.parent_path());
  std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
  saida << conteudo;
}

std::string lerArquivo(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  std::stringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

}  // namespace dz::teste
