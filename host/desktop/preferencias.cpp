#include "desktop/preferencias.hpp"

#include <fstream>
#include <sstream>

#include "base/disco.hpp"
#include "base/json_estrito.hpp"
#include "base/pasta_de_dados.hpp"

namespace dz::desktop {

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
        std::pair{"iconeBandeja", &prefs.iconeBandeja}}) {
    const auto achado = valor.find(chave);
    if (achado == valor.end()) continue;
    if (!achado->is_boolean()) return std::nullopt;
    *campo = achado->get<bool>();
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
          {"iconeBandeja", prefs.iconeBandeja}};
}

const TipoDeArgumento tipoPreferencias{"um objeto de preferências ou uma lista de três booleanos",
                                       [](const Json* v) { return v && decodificarPreferencias(*v).has_value(); }};

Resultado<Json> preferencias(Contexto&, const Chamada&) { return paraJson(lerPreferencias()); }

std::string textoDoArquivo(const Preferencias& prefs) {
  nlohmann::ordered_json arquivo;
  arquivo["abrirEscondido"] = prefs.abrirEscondido;
  arquivo["fecharEsconde"] = prefs.fecharEsconde;
  arquivo["iconeBandeja"] = prefs.iconeBandeja;
  return arquivo.dump(2);
}

Resultado<void> escreverPreferencias(const Preferencias& prefs) {
  const auto pasta = pastaDeDados();
  if (!pasta) return falha(pasta.error());
  // Replaced through "preferencias.json.tmp", so a failed write leaves the previous preferences.
  return substituirPrivado(*pasta / "preferencias.json", textoDoArquivo(prefs));
}

Resultado<Json> gravarPreferencias(Contexto& contexto, const Chamada& chamada) {
  const auto prefs = decodificarPreferencias(chamada.args["prefs"]).value_or(Preferencias{});
  if (auto feito = escreverPreferencias(prefs); !feito) return falha(feito.error());
  contexto.plataforma.mostrarIconeDaBandeja(prefs.iconeBandeja);
  return nullptr;
}

}  // namespace dz::desktop
