#include "app/pasta_de_dados.hpp"

#include <cstdlib>
#include <system_error>

#include "app/configuracoes.hpp"

namespace dz {

namespace {

std::filesystem::path baseDeDados() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".local" / "share";
}

}  // namespace

Resultado<std::filesystem::path> pastaDeDados() {
  auto pasta = baseDeDados() / configuracoes::identificador;
  std::error_code erro;
  std::filesystem::create_directories(pasta, erro);
  if (erro) return falha(erro.message());
  return pasta;
}

}  // namespace dz
