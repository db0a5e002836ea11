#pragma once
#include "base/comando.hpp"

namespace dz::desktop {

/// Command `sair_do_app`: answers null, then the process exits with code 0 whatever the preferences say.
Resultado<Json> sairDoApp(Contexto& contexto, const Chamada&);

}  // namespace dz::desktop
