#pragma once
// What the file commands ask of the desktop: where Downloads is, opening a file with its default application and
// showing a file in the file manager. One implementation per system (linux/ now).
#include <filesystem>

#include "base/resultado.hpp"

namespace dz::arquivos {

/// Where the user's Downloads folder is: the XDG download directory, else ~/Downloads; it may not exist.
std::filesystem::path lugarDosDownloads();

/// The user's Downloads folder, created when missing. Failure: the system's text.
Resultado<std::filesystem::path> pastaDeDownloads();

/// Opens the file with the default application for its type. Failure: the opener's text.
Resultado<void> abrirComAplicativoPadrao(const std::filesystem::path& arquivo);

/// Opens the file manager at the file's folder with the file selected (org.freedesktop.FileManager1), or, when
/// no file manager answers that call, just opens the folder. Failure: the service's text.
Resultado<void> mostrarNoGerenciador(const std::filesystem::path& arquivo);

}  // namespace dz::arquivos
