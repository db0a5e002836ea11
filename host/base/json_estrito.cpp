#include "base/json_estrito.hpp"

#include <set>
#include <vector>

namespace dz {

namespace {

bool abre(Json::parse_event_t evento) {
  return evento == Json::parse_event_t::object_start || evento == Json::parse_event_t::array_start;
}

}  // namespace

Resultado<Json> lerJsonEstrito(std::string_view texto) {
  std::vector<std::set<std::string>> chavesPorObjeto;
  std::string repetida;
  bool temRepetida = false;
  bool fundoDemais = false;
  // The parser itself keeps its nesting on the heap; dropping each value below the limit keeps the result shallow.
  auto observar = [&](int profundidade, Json::parse_event_t evento, Json& valor) {
    if (fundoDemais) return false;
    if (abre(evento) && profundidade >= profundidadeMaximaJson) {
      fundoDemais = true;
      return false;
    }
    switch (evento) {
      case Json::parse_event_t::object_start:
        chavesPorObjeto.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        chavesPorObjeto.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!chavesPorObjeto.back().insert(valor.get<std::string>()).second && !temRepetida) {
          temRepetida = true;
          repetida = valor.get<std::string>();
        }
        break;
      default:
        break;
    }
    return true;
  };
  Json lido = Json::parse(texto, observar, /*allow_exceptions=*/false);
  if (fundoDemais) return falha("JSON aninhado demais (mais de " + std::to_string(profundidadeMaximaJson) + " níveis)");
  if (lido.is_discarded()) return falha("JSON inválido");
  if (temRepetida) return falha("chave repetida \"" + repetida + "\"");
  return lido;
}

bool cabeNaProfundidade(std::string_view texto) {
  // Counted on the text: a parse with a callback costs several times a plain one, and the texts checked here are
  // tens of megabytes.
  int profundidade = 0;
  bool emTexto = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (emTexto) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        emTexto = false;
    } else if (c == '"') {
      emTexto = true;
    } else if (c == '{' || c == '[') {
      if (++profundidade > profundidadeMaximaJson) return false;
    } else if (c == '}' || c == ']') {
      --profundidade;
    }
  }
  return true;
}

std::string textoComoJson(std::string_view texto) {
  return Json(std::string(texto)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace dz
