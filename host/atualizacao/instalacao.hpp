#pragma once
// Installed versions on Linux: "<data dir>/versoes/<version>/" holds one unpacked, verified version, and
// "versoes/atual" is a relative symbolic link to the newest installed one. The version an install replaces stays
// beside the new one; the others are removed. Any thread may call.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace dz::atualizacao {

inline constexpr const char* nomeDoExecutavel = "dovuro-zezirezov";
inline constexpr const char* prefixoFalhaAoInstalar = "Não deu para instalar a atualização: ";

/// "<data dir>/versoes", not created. Failure: the data directory's system text.
Resultado<std::filesystem::path> pastaDeVersoes();

/// "dovuro-zezirezov-<versao>-linux-x86_64.tar.gz", the name a package is signed under.
std::string nomeDoPacote(std::string_view versao);

/// The version "atual" names; none when there is no link or it names no valid version.
std::optional<std::string> versaoAtual(const std::filesystem::path& versoes);

/// Unpacks the verified package `pacote` of `versao` (a valid version) into a temporary folder under `versoes`
/// (created 0700 if missing), moves it to "versoes/<versao>" (replacing a copy already there), then switches
/// "atual" to it, each step atomic, and removes every version but these two: the new one and the one "atual" named
/// before. Installs run one at a time. Failure: the unpacking's texts, textoPacoteCorrompido when the package holds no
/// executable "dovuro-zezirezov" at its top, or prefixoFalhaAoInstalar + the system's text; "atual" then still names
/// what it named before.
Resultado<void> instalarVersao(const std::filesystem::path& versoes, std::string_view versao, std::string_view pacote);

}  // namespace dz::atualizacao
