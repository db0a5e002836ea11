/*
 * Parses text into a JSON tree while a callback watches the parser's events for repeated keys. The
 * callback keeps a stack of key sets, one for each object still open, and notes the first
 * repetition instead of stopping the parse. The result is judged afterwards, so broken syntax is
 * reported ahead of a repeated key.
 */
#include "app/json_estrito.hpp"

#include <set>
#include <vector>

namespace dz {

Resultado<Json> lerJsonEstrito(std::string_view texto) {
  // The innermost open object is at the back, so {"a":{"b":1},"b":2} passes: the inner "b" leaves
  // with its set before the outer one is seen.
  std::vector<std::set<std::string>> chavesPorObjeto;
  std::string repetida;
  bool temRepetida = false;
  auto observar = [&](int, Json::parse_event_t evento, Json& valor) {
    switch (evento) {
      case Json::parse_event_t::object_start:
        chavesPorObjeto.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        chavesPorObjeto.pop_back();
        break;
      case Json::parse_event_t::key:
        // insert reports false in second when the key is already in this object's set. With
        // {"a":1,"a":2} the second "a" is recorded; later repetitions leave the recorded name
        // alone.
        if (!chavesPorObjeto.back().insert(valor.get<std::string>()).second && !temRepetida) {
          temRepetida = true;
          repetida = valor.get<std::string>();
        }
        break;
      default:
        break;
    }
    // Returning false would make the parser drop the value from the tree, so the callback keeps
    // everything and leaves the refusal to the checks after the parse.
    return true;
  };
  // With exceptions off, a syntax error comes back as a discarded value, which must be tested
  // before the tree is used. Empty text ends up there too.
  Json lido = Json::parse(texto, observar, /*allow_exceptions=*/false);
  if (lido.is_discarded()) return falha("JSON inválido");
  if (temRepetida) return falha("chave repetida \"" + repetida + "\"");
  return lido;
}

}  // namespace dz
