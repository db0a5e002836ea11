/*
 * Parses the manifest without throwing and fills a `Manifesto` only from fields of the expected
 * type.
 */
#include "atualizacao/manifesto.hpp"

#include "atualizacao/versoes.hpp"

namespace dz::atualizacao {

namespace {

// A missing key and a value of another type look the same to the caller, so a null "pub_date"
// gives no date and a numeric "notes" gives empty notes.
std::optional<std::string> texto(const Json& objeto, const char* chave) {
  const auto achado = objeto.find(chave);
  if (achado == objeto.end() || !achado->is_string()) return std::nullopt;
  return achado->get<std::string>();
}

bool enderecoWeb(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

Resultado<Manifesto> lerManifesto(std::string_view conteudo) {
  // With exceptions off, malformed text yields a discarded value, which is not an object either,
  // so one test covers both.
  const Json json = Json::parse(conteudo, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return falha(textoManifestoInvalido);
  Manifesto manifesto;
  const auto versao = texto(json, "version");
  if (!versao || !versaoValida(*versao)) return falha(textoManifestoInvalido);
  manifesto.versao = *versao;
  manifesto.notas = texto(json, "notes").value_or("");
  manifesto.data = texto(json, "pub_date");

  // Address and signature come from the same object: a platform entry that lacks one is not
  // completed from the top level.
  const Json* fonte = &json;
  if (const auto plataformas = json.find("platforms"); plataformas != json.end() && plataformas->is_object())
    if (const auto esta = plataformas->find(plataformaDestaBuild); esta != plataformas->end() && esta->is_object())
      fonte = &*esta;
  const auto url = texto(*fonte, "url");
  const auto assinatura = texto(*fonte, "signature");
  if (!url || !enderecoWeb(*url) || !assinatura || assinatura->empty()) return falha(textoManifestoInvalido);
  manifesto.url = *url;
  manifesto.assinatura = *assinatura;
  return manifesto;
}

}  // namespace dz::atualizacao
