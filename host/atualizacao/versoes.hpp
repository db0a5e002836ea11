#pragma once
// Product versions as the update manifest and the installed folders name them: dot-separated decimal numbers.
#include <compare>
#include <optional>
#include <string_view>

namespace dz::atualizacao {

/// True for "1", "0.3.10" and the like: numbers of at most nine digits each, separated by single dots.
bool versaoValida(std::string_view versao);

/// Compares part by part as numbers ("0.3.10" > "0.3.9"); a missing part counts as 0, so "1.0" equals "1.0.0".
/// None when either is not a valid version.
std::optional<std::strong_ordering> compararVersoes(std::string_view a, std::string_view b);

}  // namespace dz::atualizacao
