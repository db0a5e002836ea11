/*
 * Passes a page's call to the dispatcher if its origin is allowed, and separately rewrites JSON
 * text as pure ASCII. The responder is either used here for a refusal or moved into the
 * dispatcher.
 */
#include "shell/chamada_da_pagina.hpp"

#include <cstdio>

#include "shell/esquemas.hpp"

namespace dz::shell {

void atenderChamadaDaPagina(Despachante& despachante, std::string_view origem, std::string_view caminho,
                            std::string corpo, std::map<std::string, std::string> cabecalhos,
                            Despachante::Responder responder) {
  if (!origemDoIpcPermitida(origem)) return responder({403, Json("Origem não permitida").dump()});
  while (caminho.starts_with('/')) caminho.remove_prefix(1);
  despachante.despachar(caminho, std::move(corpo), std::move(cabecalhos), std::move(responder));
}

std::string jsonEmAscii(std::string_view json) {
  std::string saida;
  saida.reserve(json.size() + json.size() / 8);
  const auto escapar = [&saida](char32_t unidade) {
    // Holds six characters and the terminator; callers pass one UTF-16 unit, at most 0xFFFF.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unidade));
    saida += escape;
  };
  for (size_t i = 0; i < json.size();) {
    const auto byte = static_cast<unsigned char>(json[i]);
    if (byte < 0x80) {
      saida.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    // Outside JSON's strings every byte is ASCII, so only string contents are rewritten.
    const int seguintes = byte >= 0xF0 && byte < 0xF5 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 && byte < 0xE0 ? 1 : -1;
    char32_t ponto = byte & (0x3F >> seguintes);
    bool valido = seguintes > 0;
    for (int k = 1; valido && k <= seguintes; ++k) {
      if (i + static_cast<size_t>(k) >= json.size()) {
        valido = false;
        break;
      }
      const auto continuacao = static_cast<unsigned char>(json[i + static_cast<size_t>(k)]);
      valido = (continuacao & 0xC0) == 0x80;
      ponto = (ponto << 6) | (continuacao & 0x3F);
    }
    // Rejects overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 a three-byte sequence must
    // reach.
    const char32_t minimo = seguintes == 3 ? 0x10000 : seguintes == 2 ? 0x800 : 0x80;
    if (!valido || ponto < minimo || ponto > 0x10FFFF || (ponto >= 0xD800 && ponto < 0xE000)) {
      escapar(0xFFFD);
      ++i;
      continue;
    }
    if (ponto >= 0x10000) {
      escapar(0xD800 + ((ponto - 0x10000) >> 10));
      escapar(0xDC00 + ((ponto - 0x10000) & 0x3FF));
    } else {
      escapar(ponto);
    }
    i += static_cast<size_t>(seguintes) + 1;
  }
  return saida;
}

}  // namespace dz::shell
