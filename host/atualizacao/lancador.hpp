#pragma once
// Which program runs: whatever copy was started (the package's /usr/bin one, a build) hands over to the newest
// self-installed version, so an update takes effect however the app is launched.
#include <filesystem>
#include <optional>
#include <string_view>

namespace dz::atualizacao {

/// The executable of the version "versoes/atual" names, when that version is newer than `versaoPropria`, its
/// "dovuro-zezirezov" is a regular file, and that file is not `executavelProprio` itself (same inode: a package
/// whose binary reports an older version than its folder's name then cannot start itself over and over). None
/// otherwise.
std::optional<std::filesystem::path> executavelMaisNovo(const std::filesystem::path& versoes,
                                                        std::string_view versaoPropria,
                                                        const std::filesystem::path& executavelProprio);

/// `executavelMaisNovo` for this process: its data directory, its version and "/proc/self/exe".
std::optional<std::filesystem::path> executavelParaIniciar();

/// What a restart starts: `executavelParaIniciar`, else this very program again.
std::filesystem::path executavelDoReinicio();

}  // namespace dz::atualizacao
