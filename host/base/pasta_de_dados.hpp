#pragma once
#include <filesystem>

#include "base/estado.hpp"
#include "base/resultado.hpp"

namespace dz {

/// The per-user data directory, `$XDG_DATA_HOME/<identifier>` (default `~/.local/share/<identifier>`), created with
/// its missing parents on every call so that a folder deleted while the app runs comes back; what it creates is
/// owner-only. Failure: the system's error text. Any thread may call it.
Resultado<std::filesystem::path> pastaDeDados();

/// Makes an install from before the data directory was private owner-only: the directory and everything under it
/// (the web view's data and cache among it) lose their group and other bits. Slow on a large media cache, so run it
/// off the main thread at start-up.
void apertarPastaDeDados();

inline constexpr const char* textoContaInvalida = "Conta inválida";

/// "<data dir>/midia/chat-<conta>", the media folder of the account open now. Does not create it. Failure: the
/// `conta` texts of Estado, "Conta inválida" for an id that could not name a folder, or the data directory's system
/// text.
Resultado<std::filesystem::path> pastaDaConta(Estado& estado);

}  // namespace dz
