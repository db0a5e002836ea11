#pragma once
// Setting or reading a few top-level members of a stored JSON object without building a tree of it (simdjson's
// on-demand reader, which hands over each member's text). The conversation list reads thousands of stored records
// per call, and ingest reads the order fields of each conversation's latest message; copying or picking from their
// text is several times faster than parsing and re-serialising them, and gives the same values.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"

namespace dz::store {

struct CampoJson {
  std::string_view nome;   // a plain key: no character that JSON would escape
  std::string_view valor;  // the member's value as JSON text
};

/// Appends to `saida` the object `texto` with each of `campos` set: a member of that name is dropped where it stood
/// and the new one is added after the others; a field with an empty `valor` is only dropped. Answers false, leaving
/// `saida` as it was, unless `texto` is exactly one JSON object in valid UTF-8 whose top-level keys are distinct and
/// carry no escapes, and whose numbers are all finite; the caller then reads the record through a parsed tree, which
/// decides what an odd record turns into.
bool sobreporCampos(std::string_view texto, std::span<const CampoJson> campos, std::string& saida);

/// Only the named top-level members of the object `texto`, as a parsed tree would hold them, when each is a scalar
/// given once; the rest of the text is checked but not kept. Answers false, leaving `saida` as it was, on the same
/// grounds as `sobreporCampos` or when a named member holds an object or a list or comes twice.
bool lerCamposDeTopo(std::string_view texto, std::span<const std::string_view> nomes, Json& saida);

/// The members of the object `texto` in their order, each with its value's text, checked on the same grounds as
/// `sobreporCampos` except that a key may come more than once. False, leaving `saida` as it was, otherwise.
bool lerMembros(std::string_view texto, std::vector<CampoJson>& saida);

/// The elements of the list `texto` as texts, in their order, checked on the same grounds as `sobreporCampos`.
/// False, leaving `saida` as it was, when `texto` is anything else.
bool lerElementos(std::string_view texto, std::vector<std::string_view>& saida);

}  // namespace dz::store
