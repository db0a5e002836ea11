#pragma once
// Unpacking an update package (a gzip tar) into a folder of its own.
#include <filesystem>
#include <string_view>

#include "base/resultado.hpp"

namespace dz::atualizacao {

inline constexpr const char* textoPacoteCorrompido = "O pacote de atualização está corrompido.";

/// Unpacks the gzip tar `pacote` into `destino`, an existing empty folder. Only folders and regular files are taken,
/// at relative paths with no ".." part; an absolute path, a "..", a link (symbolic or hard), any other kind of entry,
/// a repeated file or an unreadable archive answer textoPacoteCorrompido. Folders are made 0700, files 0700 when the
/// archive marks them executable and 0600 otherwise, each file synced to disk. Other failures: the system's text.
/// On failure `destino` may hold part of the content: the caller removes it.
Resultado<void> desempacotar(std::string_view pacote, const std::filesystem::path& destino);

}  // namespace dz::atualizacao
