/*
 * Makes a file name by splitting the text into UTF-8 characters, trimming dots at both ends and
 * copying the rest with prohibited characters replaced.
 */
#include "files/nome_seguro.hpp"

#include <vector>

namespace dz::arquivos {

namespace {

// One character as its UTF-8 bytes and its code point. A byte that does not start a valid sequence stands alone,
// so nothing is lost and no sequence is split.
struct Caractere {
  std::string_view bytes;
  char32_t ponto;
};

std::vector<Caractere> caracteres(std::string_view texto) {
  std::vector<Caractere> lista;
  for (std::size_t i = 0; i < texto.size();) {
    const auto c = static_cast<unsigned char>(texto[i]);
    // The top bits of the first byte give the length; a sequence that runs past the end of the
    // text or lacks a continuation byte falls back to one byte.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 1;
    if (n > 1 && i + n > texto.size()) n = 1;
    char32_t ponto = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const auto seguinte = static_cast<unsigned char>(texto[i + k]);
      if ((seguinte & 0xc0) != 0x80) {
        n = 1;
        ponto = c;
        break;
      }
      // Each continuation byte adds six bits: for C3 A9 the start is 3, then (3 << 6) | 0x29 =
      // 0xE9, "é".
      ponto = (ponto << 6) | (seguinte & 0x3f);
    }
    lista.push_back({texto.substr(i, n), ponto});
    i += n;
  }
  return lista;
}

bool proibido(char32_t c) {
  if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) return true;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string nomeSeguro(std::string_view nome) {
  auto lista = caracteres(nome);
  std::size_t inicio = 0, fim = lista.size();
  while (inicio < fim && lista[inicio].ponto == '.') ++inicio;
  while (fim > inicio && lista[fim - 1].ponto == '.') --fim;
  if (inicio == fim) return "arquivo";
  std::string seguro;
  // The count starts after the trimmed dots, and whole characters are copied, so the limit does
  // not cut a sequence.
  for (std::size_t i = inicio; i < fim && i - inicio < 120; ++i)
    seguro += proibido(lista[i].ponto) ? std::string_view("_") : lista[i].bytes;
  return seguro;
}

}  // namespace dz::arquivos
