/*
 * Both public functions rest on one parser that turns dotted text into a list of numbers, so a
 * version is valid exactly when it can be compared.
 */
#include "atualizacao/versoes.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dz::atualizacao {

namespace {

// Nine digits fit any part in 32 bits, so no reading can overflow.
constexpr std::size_t maximoDeDigitos = 9;

std::optional<std::vector<std::uint32_t>> partes(std::string_view versao) {
  std::vector<std::uint32_t> numeros;
  std::size_t inicio = 0;
  while (true) {
    // With no dot left, `find` gives npos, the largest size_t, and `min` turns it into the end of
    // the text.
    const auto fim = std::min(versao.find('.', inicio), versao.size());
    const auto parte = versao.substr(inicio, fim - inicio);
    // An empty part refuses "", "1..2" and "1.", where `inicio` ends up equal to the size.
    if (parte.empty() || parte.size() > maximoDeDigitos) return std::nullopt;
    std::uint32_t numero = 0;
    for (const char c : parte) {
      if (c < '0' || c > '9') return std::nullopt;
      numero = numero * 10 + static_cast<std::uint32_t>(c - '0');
    }
    numeros.push_back(numero);
    if (fim == versao.size()) return numeros;
    inicio = fim + 1;
  }
}

}  // namespace

bool versaoValida(std::string_view versao) { return partes(versao).has_value(); }

std::optional<std::strong_ordering> compararVersoes(std::string_view a, std::string_view b) {
  const auto pa = partes(a);
  const auto pb = partes(b);
  if (!pa || !pb) return std::nullopt;
  for (std::size_t i = 0; i < std::max(pa->size(), pb->size()); ++i) {
    // For "1.0" against "1.0.1" the third pair is 0 and 1, so the result is less.
    const auto x = i < pa->size() ? (*pa)[i] : 0;
    const auto y = i < pb->size() ? (*pb)[i] : 0;
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

}  // namespace dz::atualizacao
