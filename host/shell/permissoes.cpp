#include "shell/permissoes.hpp"

#include <string>

#include "shell/esquemas.hpp"

namespace dz::shell {

bool concederPermissao(Permissao pedida, std::string_view endereco) {
  if (pedida != Permissao::notificacoes) return false;
  // The origin ends where the path starts: "app://localhost.outro/", "app://localhost:8080/" and
  // "app://localhost@outro/" are other origins.
  const std::string raiz = std::string(origemDoApp) + "/";
  return endereco == origemDoApp || endereco.starts_with(raiz);
}

}  // namespace dz::shell
