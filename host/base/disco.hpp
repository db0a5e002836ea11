#pragma once
// Files and folders on disk, with the system's own error text, as the commands answer it. What the app keeps in its
// own folders (messages, media, preferences, the device id) is its owner's alone: those writes and folders are
// owner-only whatever the umask. Files the user keeps elsewhere (a save target, Downloads) follow the user's umask.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace dz {

/// Writes `bytes` to `arquivo`, replacing any file there; a new file gets what the umask leaves of 0644. For files
/// the user keeps outside the app's folders. Failure: the system's text.
Resultado<void> gravarBytes(const std::filesystem::path& arquivo, std::string_view bytes);
/// Reads the whole file. Failure: the system's text.
Resultado<std::string> lerBytes(const std::filesystem::path& arquivo);
/// Copies `origem` over `destino` with the mode `gravarBytes` gives. Failure: the system's text; copying a file onto
/// itself fails with the "exists" text and leaves it whole.
Resultado<void> copiarArquivo(const std::filesystem::path& origem, const std::filesystem::path& destino);

/// As `gravarBytes`, for a file of the app's own folders: owner read and write only (0600), an existing file too.
Resultado<void> gravarPrivado(const std::filesystem::path& arquivo, std::string_view bytes);
/// Replaces `arquivo` whole, as `gravarPrivado`: written to "<arquivo>.tmp" and renamed over it, so a failure
/// midway leaves the previous content rather than a torn one. A temporary that could not be written is removed.
Resultado<void> substituirPrivado(const std::filesystem::path& arquivo, std::string_view bytes);
/// As `copiarArquivo`, into the app's own folders: the copy is owner-only (0600).
Resultado<void> copiarPrivado(const std::filesystem::path& origem, const std::filesystem::path& destino);
/// Makes `arquivo` owner-only (0600) when it exists, for a file some library creates with a mode of its own.
/// Failure: the system's text; a missing file is not one.
Resultado<void> tornarPrivado(const std::filesystem::path& arquivo);
/// Creates `pasta` and its missing parents as owner-only folders (0700); folders already there are left as they
/// are. Failure: the system's text.
Resultado<void> criarPastaPrivada(const std::filesystem::path& pasta);

/// Takes the group's and others' bits off `raiz` and every entry under it. Links are neither followed nor changed;
/// entries that cannot be reached or changed are skipped. For an install made before its folders were private; any
/// thread may call it, and it may take a while on a large media cache.
void tirarAcessoDosOutros(const std::filesystem::path& raiz);

}  // namespace dz
