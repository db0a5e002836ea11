/*
 * Works out the server's origin from the environment, trimmed, with a built-in fallback.
 */
#include "base/configuracoes.hpp"

#include <cstdlib>

namespace dz::configuracoes {

std::string origemDoServidor() {
  const char* valor = std::getenv("DOVURO_SERVIDOR");
  std::string origem = valor ? valor : "";
  const auto inicio = origem.find_first_not_of(" \t\r\n");
  // For "  ab " the first and last kept positions are 2 and 3, giving length 2. An all-blank value
  // has no first position and becomes empty, which selects the default.
  origem = inicio == std::string::npos ? "" : origem.substr(inicio, origem.find_last_not_of(" \t\r\n") - inicio + 1);
  while (!origem.empty() && origem.back() == '/') origem.pop_back();
  return origem.empty() ? std::string(origemPadraoDoServidor) : origem;
}

}  // namespace dz::configuracoes
