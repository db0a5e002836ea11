#pragma once
#include <string>

#include "app/resultado.hpp"

namespace dz::shell {

/// Opens an address (http, https, mailto, tel, file) with the user's default handler. Failure: the system's text.
Resultado<void> abrirNoSistema(const std::string& endereco);

/// True for the link schemes the page may hand to the system: http, https, mailto and tel.
bool esquemaExterno(const std::string& endereco);

}  // namespace dz::shell
