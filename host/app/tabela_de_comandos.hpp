#pragma once
#include <vector>

#include "base/comando.hpp"

namespace dz {

/// Every command the page may call, with the arguments the bridge checks and the mode each runs in.
std::vector<Comando> tabelaDeComandos();

}  // namespace dz
