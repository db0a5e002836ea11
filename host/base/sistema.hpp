#pragma once
// What any folder may ask of the operating system itself. Declared here and implemented once per system by the
// platform layer (shell/linux), so a command reaches the desktop without including the window's code.
#include <string>

#include "base/resultado.hpp"

namespace dz {

/// Opens an address (http, https, mailto, tel, file) with the user's default handler. Failure: the system's text.
Resultado<void> abrirNoSistema(const std::string& endereco);

}  // namespace dz
