#pragma once
// Whole-file reads and writes with the system's own error text, as the commands answer it.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace dz {

/// Writes `bytes` to `arquivo`, replacing any file there. Failure: the system's text.
Resultado<void> gravarBytes(const std::filesystem::path& arquivo, std::string_view bytes);
/// Reads the whole file. Failure: the system's text.
Resultado<std::string> lerBytes(const std::filesystem::path& arquivo);

}  // namespace dz
