#pragma once
#include <cstdint>
#include <string>

#include "base/comando.hpp"

namespace dz::desktop {

/// The tray tooltip for `total` unread conversations.
std::string dicaDeNaoLidas(std::int64_t total);

/// Command `selo`: the launcher badge and the tray tooltip follow `total`. The window title never changes.
Resultado<Json> selo(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::desktop
