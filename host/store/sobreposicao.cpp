#include "store/sobreposicao.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace dz::store {

namespace {

struct Membro {
  std::string_view chave;  // between the quotes
  std::string_view texto;  // from the opening quote of the key to the end of the value
};

class Leitor {
 public:
  explicit Leitor(std::string_view texto) : p_(texto.data()), fim_(texto.data() + texto.size()) {}

  // The top-level members of the object, or false when the text is anything but one valid object.
  bool objeto(std::vector<Membro>& membros) {
    pularEspacos();
    if (!consumir('{')) return false;
    pularEspacos();
    if (consumir('}')) return final();
    for (;;) {
      pularEspacos();
      const char* inicio = p_;
      bool escapada = false;
      if (!texto(escapada)) return false;
      if (escapada) return false;
      const std::string_view chave(inicio + 1, static_cast<std::size_t>(p_ - inicio - 2));
      pularEspacos();
      if (!consumir(':')) return false;
      pularEspacos();
      if (!valor()) return false;
      membros.push_back({chave, std::string_view(inicio, static_cast<std::size_t>(p_ - inicio))});
      pularEspacos();
      if (consumir('}')) return final();
      if (!consumir(',')) return false;
    }
  }

 private:
  bool final() {
    pularEspacos();
    return p_ == fim_;
  }

  void pularEspacos() {
    while (p_ < fim_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool consumir(char c) {
    if (p_ == fim_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // Any value, nested containers included, walked without recursion.
  bool valor() {
    std::vector<char> abertos;
    for (;;) {
      if (p_ == fim_) return false;
      bool escapada = false;
      switch (*p_) {
        case '{':
          ++p_;
          pularEspacos();
          if (consumir('}')) break;
          abertos.push_back('}');
          if (!chaveDoMembro()) return false;
          continue;
        case '[':
          ++p_;
          pularEspacos();
          if (consumir(']')) break;
          abertos.push_back(']');
          continue;
        case '"':
          if (!texto(escapada)) return false;
          break;
        case 't':
          if (!literal("true")) return false;
          break;
        case 'f':
          if (!literal("false")) return false;
          break;
        case 'n':
          if (!literal("null")) return false;
          break;
        default:
          if (!numero()) return false;
      }
      // A value ended: close what ends here, then expect the next element.
      for (;;) {
        if (abertos.empty()) return true;
        pularEspacos();
        if (consumir(abertos.back())) {
          abertos.pop_back();
          continue;
        }
        if (!consumir(',')) return false;
        pularEspacos();
        if (abertos.back() == '}' && !chaveDoMembro()) return false;
        break;
      }
    }
  }

  bool chaveDoMembro() {
    bool escapada = false;
    if (!texto(escapada)) return false;
    pularEspacos();
    if (!consumir(':')) return false;
    pularEspacos();
    return true;
  }

  bool literal(std::string_view palavra) {
    if (static_cast<std::size_t>(fim_ - p_) < palavra.size() || std::string_view(p_, palavra.size()) != palavra)
      return false;
    p_ += palavra.size();
    return true;
  }

  static bool hex(char c) { return g_ascii_isxdigit(c); }

  bool unidade(unsigned& valor) {
    if (fim_ - p_ < 4 || !hex(p_[0]) || !hex(p_[1]) || !hex(p_[2]) || !hex(p_[3])) return false;
    valor = 0;
    for (int i = 0; i < 4; ++i) valor = valor * 16 + static_cast<unsigned>(g_ascii_xdigit_value(p_[i]));
    p_ += 4;
    return true;
  }

  // A string, UTF-8 already checked for the whole text. Surrogate escapes must come in valid pairs.
  bool texto(bool& escapada) {
    if (!consumir('"')) return false;
    while (p_ < fim_) {
      const auto c = static_cast<unsigned char>(*p_++);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      escapada = true;
      if (p_ == fim_) return false;
      const char e = *p_++;
      if (e != 'u') {
        if (!std::string_view("\"\\/bfnrt").contains(e)) return false;
        continue;
      }
      unsigned unidadeLida = 0;
      if (!unidade(unidadeLida)) return false;
      if (unidadeLida >= 0xDC00 && unidadeLida <= 0xDFFF) return false;
      if (unidadeLida >= 0xD800 && unidadeLida <= 0xDBFF) {
        unsigned baixa = 0;
        if (!literal("\\u") || !unidade(baixa) || baixa < 0xDC00 || baixa > 0xDFFF) return false;
      }
    }
    return false;
  }

  static bool digito(char c) { return c >= '0' && c <= '9'; }

  // RFC 8259's number, refused when its value does not fit a finite double (a parsed tree refuses it too).
  bool numero() {
    const char* inicio = p_;
    consumir('-');
    if (p_ == fim_ || !digito(*p_)) return false;
    if (*p_ == '0')
      ++p_;
    else
      while (p_ < fim_ && digito(*p_)) ++p_;
    bool simples = true;
    if (consumir('.')) {
      simples = false;
      if (p_ == fim_ || !digito(*p_)) return false;
      while (p_ < fim_ && digito(*p_)) ++p_;
    }
    if (p_ < fim_ && (*p_ == 'e' || *p_ == 'E')) {
      simples = false;
      ++p_;
      if (p_ < fim_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == fim_ || !digito(*p_)) return false;
      while (p_ < fim_ && digito(*p_)) ++p_;
    }
    if (simples && p_ - inicio <= 20) return true;
    const std::string copia(inicio, p_);
    return std::isfinite(std::strtod(copia.c_str(), nullptr));
  }

  const char* p_;
  const char* fim_;
};

}  // namespace

bool sobreporCampos(std::string_view texto, std::span<const CampoJson> campos, std::string& saida) {
  if (!g_utf8_validate_len(texto.data(), texto.size(), nullptr)) return false;
  std::vector<Membro> membros;
  if (!Leitor(texto).objeto(membros)) return false;
  std::vector<std::string_view> chaves;
  chaves.reserve(membros.size());
  for (const auto& membro : membros) chaves.push_back(membro.chave);
  std::ranges::sort(chaves);
  if (std::ranges::adjacent_find(chaves) != chaves.end()) return false;

  const auto substituido = [&](std::string_view chave) {
    return std::ranges::any_of(campos, [&](const CampoJson& campo) { return campo.nome == chave; });
  };
  saida.push_back('{');
  bool primeiro = true;
  const auto separar = [&] {
    if (!primeiro) saida.push_back(',');
    primeiro = false;
  };
  for (const auto& membro : membros) {
    if (substituido(membro.chave)) continue;
    separar();
    saida.append(membro.texto);
  }
  for (const auto& campo : campos) {
    separar();
    saida.push_back('"');
    saida.append(campo.nome);
    saida.append("\":");
    saida.append(campo.valor);
  }
  saida.push_back('}');
  return true;
}

}  // namespace dz::store
