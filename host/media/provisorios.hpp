#pragma once
// The provisional list: "provisorios.json" in the media folder maps each id whose files were stored for a message
// not sent yet to the Unix time (seconds) it was first registered. It lets the clean-up find files of messages that
// were never sent.
//
// One process-wide lock serialises every read-modify-write of the list, whatever the folder. Lock order: a caller
// that also needs Estado's `banco` takes `banco` first.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/resultado.hpp"

namespace dz::midia {

using Provisorios = std::map<std::string, std::int64_t>;

std::mutex& travaDosProvisorios();

/// The list as stored; a missing or unreadable file, or one that is not an object of non-negative integers, is
/// the empty list. The caller holds the lock.
Provisorios lerProvisorios(const std::filesystem::path& pasta);
/// Replaces the file; a failed write is ignored. The caller holds the lock.
void gravarProvisorios(const std::filesystem::path& pasta, const Provisorios& lista);

/// Registers `id` now unless it is already listed (a listed id keeps its first time).
void marcarProvisorio(const std::filesystem::path& pasta, const std::string& id);
/// Removes the given ids; the file is rewritten only if one of them was listed.
void desmarcarProvisorios(const std::filesystem::path& pasta, const std::vector<std::string>& ids);

/// Deletes every regular file directly in `pasta` whose name begins with id + "." (main file, thumbnail, partial
/// downloads) and answers how many went; listing and deletion failures are ignored. "Arquivo fora da pasta de
/// mídia" for an id that is not accepted.
Resultado<int> apagarPorId(const std::filesystem::path& pasta, const std::string& id);

}  // namespace dz::midia
