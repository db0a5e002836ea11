#include "desktop/sair.hpp"

namespace dz::desktop {

Resultado<Json> sairDoApp(Contexto& contexto, const Chamada&) {
  contexto.plataforma.sair(0);
  return nullptr;
}

}  // namespace dz::desktop
