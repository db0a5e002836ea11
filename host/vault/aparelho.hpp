#pragma once
// The computer's identity toward the server: a stable id kept in "aparelho.txt" and a display name.
#include "base/comando.hpp"

namespace dz::vault {

/// The operating system's name as the server shows it.
extern const char* const nomeDoSistema;

/// The device id: the trimmed text of "aparelho.txt" when it has at least 8 characters, else a new version-4 UUID
/// written there (no line end). Failure: the system's text when the folder or the new file cannot be written.
Resultado<std::string> idDoAparelho();

/// Command `aparelho`: deviceId, deviceName and sistema, in that order.
Resultado<Json> aparelho(Contexto&, const Chamada&);

}  // namespace dz::vault
