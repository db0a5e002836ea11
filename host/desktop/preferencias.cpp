#include "desktop/preferencias.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/disco.hpp"
#include "base/json_estrito.hpp"
#include "base/pasta_de_dados.hpp"

namespace dz::desktop {

namespace {

int zoomMaisProximo(std::int64_t nivel) {
  return *std::ranges::min_element(niveisDeZoom, {}, [nivel](int passo) { return std::abs(nivel - passo); });
}

}  // namespace

int proximoZoom(int atual, int sentido) {
  if (sentido == 0) return 100;
  if (sentido > 0) {
    const auto* acima = std::ranges::upper_bound(niveisDeZoom, atual);
    return acima == std::end(niveisDeZoom) ? niveisDeZoom[std::size(niveisDeZoom) - 1] : *acima;
  }
  const auto* abaixo = std::ranges::lower_bound(niveisDeZoom, atual);
  return abaixo == std::begin(niveisDeZoom) ? niveisDeZoom[0] : *std::prev(abaixo);
}

std::optional<Preferencias> decodificarPreferencias(const Json& valor) {
  if (valor.is_array()) {
    if (valor.size() != 3) return std::nullopt;
    for (const auto& item : valor)
      if (!item.is_boolean()) return std::nullopt;
    return Preferencias{valor[0].get<bool>(), valor[1].get<bool>(), valor[2].get<bool>()};
  }
  if (!valor.is_object()) return std::nullopt;
  Preferencias prefs;
  for (auto [chave, campo] :
       {std::pair{"abrirEscondido", &prefs.abrirEscondido}, std::pair{"fecharEsconde", &prefs.fecharEsconde},
        std::pair{"iconeBandeja", &prefs.iconeBandeja}, std::pair{"verificarOrtografia", &prefs.verificarOrtografia}}) {
    const auto achado = valor.find(chave);
    if (achado == valor.end()) continue;
    if (!achado->is_boolean()) return std::nullopt;
    *campo = achado->get<bool>();
  }
  if (const auto zoom = valor.find("zoom"); zoom != valor.end()) {
    if (!zoom->is_number_integer()) return std::nullopt;
    prefs.zoom = zoomMaisProximo(zoom->get<std::int64_t>());
  }
  return prefs;
}

Preferencias lerPreferencias() {
  const auto pasta = pastaDeDados();
  if (!pasta) return {};
  std::ifstream arquivo(*pasta / "preferencias.json", std::ios::binary);
  if (!arquivo) return {};
  std::ostringstream conteudo;
  conteudo << arquivo.rdbuf();
  const auto lido = lerJsonEstrito(conteudo.str());
  if (!lido) return {};
  return decodificarPreferencias(*lido).value_or(Preferencias{});
}

Json paraJson(const Preferencias& prefs) {
  return {{"abrirEscondido", prefs.abrirEscondido},
          {"fecharEsconde", prefs.fecharEsconde},
          {"iconeBandeja", prefs.iconeBandeja},
          {"verificarOrtografia", prefs.verificarOrtografia},
          {"zoom", prefs.zoom}};
}

// Checks by decoding, so whatever passes here also decodes in gravarPreferencias; a null pointer
// is refused.
const TipoDeArgumento tipoPreferencias{"um objeto de preferências ou uma lista de três booleanos",
                                       [](const Json* v) { return v && decodificarPreferencias(*v).has_value(); }};

Resultado<Json> preferencias(Contexto&, const Chamada&) { return paraJson(lerPreferencias()); }

std::string textoDoArquivo(const Preferencias& prefs) {
  nlohmann::ordered_json arquivo;
  arquivo["abrirEscondido"] = prefs.abrirEscondido;
  arquivo["fecharEsconde"] = prefs.fecharEsconde;
  arquivo["iconeBandeja"] = prefs.iconeBandeja;
  arquivo["verificarOrtografia"] = prefs.verificarOrtografia;
  arquivo["zoom"] = prefs.zoom;
  return arquivo.dump(2);
}

Resultado<void> escreverPreferencias(const Preferencias& prefs) {
  const auto pasta = pastaDeDados();
  if (!pasta) return falha(pasta.error());
  // Replaced through "preferencias.json.tmp", so a failed write leaves the previous preferences.
  return substituirPrivado(*pasta / "preferencias.json", textoDoArquivo(prefs));
}

Resultado<Json> gravarPreferencias(Contexto& contexto, const Chamada& chamada) {
  auto prefs = decodificarPreferencias(chamada.args["prefs"]).value_or(Preferencias{});
  // The record comes from a screen read a while ago; the zoom may have moved since.
  prefs.zoom = lerPreferencias().zoom;
  if (auto feito = escreverPreferencias(prefs); !feito) return falha(feito.error());
  contexto.plataforma.mostrarIconeDaBandeja(prefs.iconeBandeja);
  contexto.plataforma.verificarOrtografia(prefs.verificarOrtografia);
  return nullptr;
}

Resultado<Json> mudarZoom(Contexto& contexto, const Chamada& chamada) {
  const auto sentido = chamada.args["sentido"].get<std::int64_t>();
  auto prefs = lerPreferencias();
  prefs.zoom = proximoZoom(prefs.zoom, sentido > 0 ? 1 : (sentido < 0 ? -1 : 0));
  if (auto feito = escreverPreferencias(prefs); !feito) return falha(feito.error());
  contexto.plataforma.aplicarZoom(prefs.zoom);
  return prefs.zoom;
}

}  // namespace dz::desktop
