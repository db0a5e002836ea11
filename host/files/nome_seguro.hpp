#pragma once
#include <string>
#include <string_view>

namespace dz::arquivos {

/// Turns any text into one safe path component: control characters (U+0000–U+001F, U+007F–U+009F) and
/// / \ : * ? " < > | become "_", dots at both ends go, nothing left gives "arquivo", and at most 120 characters
/// (not bytes) are kept.
std::string nomeSeguro(std::string_view nome);

}  // namespace dz::arquivos
