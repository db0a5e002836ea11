#pragma once
#include <string_view>

#include "base/resultado.hpp"

namespace dz {

/// Deepest nesting of arrays and objects a JSON text may have here. Values are copied and written recursively, so a
/// deeper one would overflow the main thread's stack instead of being refused.
inline constexpr int profundidadeMaximaJson = 256;

/// Parses JSON text, refusing a key given twice in one object (a plain parser would silently keep the last one) and
/// nesting deeper than `profundidadeMaximaJson`. Failure: a short Portuguese description of what is wrong.
Resultado<Json> lerJsonEstrito(std::string_view texto);

/// Whether the nesting of JSON text stays within `profundidadeMaximaJson`, counted on the text alone (brackets
/// inside strings do not count). For a text that is not JSON the answer may be anything; a parse refuses it anyway.
bool cabeNaProfundidade(std::string_view texto);

/// `texto` as a JSON string; bytes that are not UTF-8 become U+FFFD, so the answer is always valid JSON.
std::string textoComoJson(std::string_view texto);

}  // namespace dz
