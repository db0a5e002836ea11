#pragma once
#include <filesystem>

#include "app/resultado.hpp"

namespace dz {

/// The per-user data directory, `$XDG_DATA_HOME/<identifier>` (default `~/.local/share/<identifier>`), created with
/// its missing parents on every call so that a folder deleted while the app runs comes back. Failure: the system's
/// error text. Any thread may call it.
Resultado<std::filesystem::path> pastaDeDados();

}  // namespace dz
