#include "store/sobreposicao.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace dz::store {

namespace {

namespace sj = simdjson::ondemand;

// A top-level member: its key between the quotes, and where its text starts (the key's opening quote).
struct Membro {
  std::string_view chave;
  const char* inicio;
};

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// simdjson checks the grammar and the range of doubles, as the parsed tree does; an integer beyond 64 bits, which
// the tree keeps as a double, is refused as a number but read as a double.
bool numeroValido(sj::value& valor) {
  sj::number numero;
  if (!valor.get_number().get(numero)) return true;
  double real = 0;
  return !valor.get_double().get(real);
}

// Whether the string starting after the opening quote at `p` holds no raw control character up to its closing quote:
// simdjson's on-demand reader does not refuse them.
bool semControles(const char* p) {
  for (; *p != '"'; ++p) {
    if (static_cast<unsigned char>(*p) < 0x20) return false;
    if (*p == '\\' && static_cast<unsigned char>(*++p) < 0x20) return false;
  }
  return true;
}

// Reads every value below `valor`, since the on-demand reader only checks what is read.
bool valorValido(sj::value valor) {
  sj::json_type tipo;
  if (valor.type().get(tipo)) return false;
  switch (tipo) {
    case sj::json_type::object: {
      sj::object objeto;
      if (valor.get_object().get(objeto)) return false;
      for (auto campo : objeto) {
        sj::field membro;
        if (std::move(campo).get(membro)) return false;
        if (!semControles(reinterpret_cast<const char*>(membro.key().raw()))) return false;
        std::string_view chave;
        if (membro.unescaped_key().get(chave)) return false;
        if (!valorValido(membro.value())) return false;
      }
      return true;
    }
    case sj::json_type::array: {
      sj::array lista;
      if (valor.get_array().get(lista)) return false;
      for (auto elemento : lista) {
        sj::value item;
        if (std::move(elemento).get(item) || !valorValido(item)) return false;
      }
      return true;
    }
    case sj::json_type::string: {
      if (!semControles(valor.raw_json_token().data() + 1)) return false;
      std::string_view texto;
      return !valor.get_string().get(texto);
    }
    case sj::json_type::number:
      return numeroValido(valor);
    case sj::json_type::boolean: {
      bool ligado = false;
      return !valor.get_bool().get(ligado);
    }
    case sj::json_type::null: {
      bool nulo = false;
      return !valor.is_null().get(nulo) && nulo;
    }
  }
  return false;
}

// Hands `ler(documento, base)` the on-demand document of `texto` and where its copy starts; the answer is false when
// the text does not start a document or `ler` answers false, and unless nothing but white space follows what `ler`
// read.
template <class Ler>
bool iterar(std::string_view texto, Ler&& ler) {
  // simdjson reads a little past the end of its input; the copy gives it that room.
  thread_local std::string copia;
  copia.reserve(texto.size() + simdjson::SIMDJSON_PADDING);  // so the padding does not move a large text again
  copia.assign(texto);
  copia.resize(texto.size() + simdjson::SIMDJSON_PADDING, '\0');
  thread_local sj::parser leitor;
  sj::document documento;
  if (leitor.iterate(copia.data(), texto.size(), copia.size()).get(documento)) return false;
  if (!ler(documento, static_cast<const char*>(copia.data()))) return false;
  return documento.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// Walks the members of the object in `documento` when its top-level keys carry no escapes, handing each to
// `visitar(chave, inicio, valor)`: the key between its quotes and where the member starts in `texto` (its key's
// opening quote); `base` is where the parser's copy of `texto` starts. False when the document is not an object or
// `visitar` answers false.
template <class Visitar>
bool percorrerObjeto(std::string_view texto, sj::document& documento, const char* base, Visitar& visitar) {
  sj::object objeto;
  if (documento.get_object().get(objeto)) return false;
  for (auto campo : objeto) {
    sj::field membro;
    if (std::move(campo).get(membro)) return false;
    const char* chave = reinterpret_cast<const char*>(membro.key().raw());
    const char* fimDaChave = chave;
    while (*fimDaChave != '"') {
      if (*fimDaChave == '\\' || static_cast<unsigned char>(*fimDaChave) < 0x20) return false;
      ++fimDaChave;
    }
    const std::string_view nome(texto.data() + (chave - base), static_cast<std::size_t>(fimDaChave - chave));
    if (!visitar(nome, texto.data() + (chave - 1 - base), membro.value())) return false;
  }
  return true;
}

// percorrerObjeto over `texto` when it is exactly one valid object.
template <class Visitar>
bool percorrer(std::string_view texto, Visitar&& visitar) {
  return iterar(texto, [&](sj::document& documento, const char* base) {
    return percorrerObjeto(texto, documento, base, visitar);
  });
}

// A scalar as the parsed tree holds it; false for containers and anything invalid.
bool escalar(sj::value valor, Json& saida) {
  sj::json_type tipo;
  if (valor.type().get(tipo)) return false;
  switch (tipo) {
    case sj::json_type::string: {
      if (!semControles(valor.raw_json_token().data() + 1)) return false;
      std::string_view texto;
      if (valor.get_string().get(texto)) return false;
      saida = std::string(texto);
      return true;
    }
    case sj::json_type::number: {
      sj::number numero;
      if (valor.get_number().get(numero)) {
        double real = 0;
        if (valor.get_double().get(real)) return false;
        saida = real;
      } else if (numero.is_int64()) {
        saida = numero.get_int64();
      } else if (numero.is_uint64()) {
        saida = numero.get_uint64();
      } else {
        saida = numero.get_double();
      }
      return true;
    }
    case sj::json_type::boolean: {
      bool ligado = false;
      if (valor.get_bool().get(ligado)) return false;
      saida = ligado;
      return true;
    }
    case sj::json_type::null: {
      bool nulo = false;
      if (valor.is_null().get(nulo) || !nulo) return false;
      saida = nullptr;
      return true;
    }
    default:
      return false;
  }
}

bool chaveRepetida(const std::vector<Membro>& lista) {
  // Records have a few dozen members: comparing each pair costs less than sorting them.
  if (lista.size() <= 48) {
    for (std::size_t i = 0; i < lista.size(); ++i)
      for (std::size_t j = i + 1; j < lista.size(); ++j)
        if (lista[i].chave == lista[j].chave) return true;
    return false;
  }
  std::vector<std::string_view> chaves;
  chaves.reserve(lista.size());
  for (const auto& membro : lista) chaves.push_back(membro.chave);
  std::ranges::sort(chaves);
  return std::ranges::adjacent_find(chaves) != chaves.end();
}

// Where member `i`'s text ends: before the separator that precedes the next member, or before the closing brace.
const char* fimDoMembro(std::string_view texto, const std::vector<Membro>& lista, std::size_t i) {
  const char* fim = i + 1 < lista.size() ? lista[i + 1].inicio : texto.data() + texto.rfind('}');
  while (espaco(fim[-1])) --fim;
  if (fim[-1] == ',') --fim;
  while (espaco(fim[-1])) --fim;
  return fim;
}

}  // namespace

bool sobreporCampos(std::string_view texto, std::span<const CampoJson> campos, std::string& saida) {
  std::vector<Membro> lista;
  const bool valido = percorrer(texto, [&](std::string_view chave, const char* inicio, sj::value valor) {
    lista.push_back({chave, inicio});
    return valorValido(valor);
  });
  if (!valido) return false;
  if (chaveRepetida(lista)) return false;

  const auto substituido = [&](std::string_view chave) {
    return std::ranges::any_of(campos, [&](const CampoJson& campo) { return campo.nome == chave; });
  };
  saida.push_back('{');
  bool primeiro = true;
  const auto separar = [&] {
    if (!primeiro) saida.push_back(',');
    primeiro = false;
  };
  for (std::size_t i = 0; i < lista.size(); ++i) {
    if (substituido(lista[i].chave)) continue;
    separar();
    saida.append(lista[i].inicio, fimDoMembro(texto, lista, i));
  }
  for (const auto& campo : campos) {
    if (campo.valor.empty()) continue;
    separar();
    saida.push_back('"');
    saida.append(campo.nome);
    saida.append("\":");
    saida.append(campo.valor);
  }
  saida.push_back('}');
  return true;
}

bool lerCamposDeTopo(std::string_view texto, std::span<const std::string_view> nomes, Json& saida) {
  Json lidos = Json::object();
  const bool valido = percorrer(texto, [&](std::string_view chave, const char*, sj::value valor) {
    if (std::ranges::find(nomes, chave) == nomes.end()) return valorValido(valor);
    Json lido;
    return !lidos.contains(chave) && escalar(valor, lido) && lidos.emplace(chave, std::move(lido)).second;
  });
  if (!valido) return false;
  saida = std::move(lidos);
  return true;
}

}  // namespace dz::store

namespace dz::store {

bool lerMembros(std::string_view texto, std::vector<CampoJson>& saida) {
  std::vector<Membro> lista;
  const bool valido = percorrer(texto, [&](std::string_view chave, const char* inicio, sj::value valor) {
    lista.push_back({chave, inicio});
    return valorValido(valor);
  });
  if (!valido) return false;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    // The key has no escapes, so its closing quote is the first one after the opening quote.
    const char* valor = lista[i].inicio + 1 + lista[i].chave.size() + 1;
    while (espaco(*valor) || *valor == ':') ++valor;
    const char* fim = fimDoMembro(texto, lista, i);
    saida.push_back({lista[i].chave, std::string_view(valor, static_cast<std::size_t>(fim - valor))});
  }
  return true;
}

bool lerElementos(std::string_view texto, std::vector<std::string_view>& saida) {
  std::vector<const char*> inicios;
  const bool valido = iterar(texto, [&](sj::document& documento, const char* base) {
    sj::array lista;
    if (documento.get_array().get(lista)) return false;
    for (auto elemento : lista) {
      sj::value item;
      if (std::move(elemento).get(item)) return false;
      inicios.push_back(texto.data() + (item.raw_json_token().data() - base));
      if (!valorValido(item)) return false;
    }
    return true;
  });
  if (!valido) return false;
  for (std::size_t i = 0; i < inicios.size(); ++i) {
    const char* fim = i + 1 < inicios.size() ? inicios[i + 1] : texto.data() + texto.rfind(']');
    while (espaco(fim[-1])) --fim;
    if (i + 1 < inicios.size() && fim[-1] == ',') --fim;
    while (espaco(fim[-1])) --fim;
    saida.emplace_back(inicios[i], static_cast<std::size_t>(fim - inicios[i]));
  }
  return true;
}

}  // namespace dz::store
