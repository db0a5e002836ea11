#pragma once
#include <vector>

#include "base/comando.hpp"

namespace dz {

/// The shell's services for the page, outside the command set and named "shell/<service>": the same bridge and
/// argument checks, a namespace of their own.
std::vector<Comando> tabelaDeServicos();

/// Every name the dispatcher answers: the commands and the shell's services.
std::vector<Comando> tabelaCompleta();

}  // namespace dz
