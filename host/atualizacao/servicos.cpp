/*
 * Answers two bridge commands: one checks for an update and the other installs it. A check stores
 * the newer manifest it found in a slot shared by the whole process, and an install starts from
 * that slot, so a check must have succeeded first. Both pass their request to one helper, which
 * works on the answer on the task pool and then calls `concluir`; refusals found before the
 * request call it directly.
 */
#include "atualizacao/servicos.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "atualizacao/instalacao.hpp"
#include "atualizacao/manifesto.hpp"
#include "atualizacao/minisign.hpp"
#include "atualizacao/versoes.hpp"
#include "base/configuracoes.hpp"
#include "base/versao.hpp"
#include "net/cliente_http.hpp"

namespace dz::atualizacao {

namespace {

constexpr std::chrono::seconds tempoDoManifesto{30};

// The offer of the last check. Protected by its mutex.
class UltimaOferta {
 public:
  // Passing nullopt withdraws the offer held so far.
  void lembrar(std::optional<Manifesto> oferta) {
    std::lock_guard trava(mutex_);
    oferta_ = std::move(oferta);
  }
  // Returns a copy made under the lock, so a later check can replace the offer while an install
  // still works from its own.
  std::optional<Manifesto> ler() {
    std::lock_guard trava(mutex_);
    return oferta_;
  }

 private:
  std::mutex mutex_;
  std::optional<Manifesto> oferta_;
};

UltimaOferta& ultimaOferta() {
  static UltimaOferta unica;
  return unica;
}

// The settings are read again on each call, and an empty one is answered before any decoding is
// tried.
Resultado<ChavePublica> chaveConfigurada() {
  const auto chave = configuracoes::chaveDeAtualizacao();
  if (chave.empty()) return falha(textoSemChave);
  return chaveDaConfiguracao(chave);
}

Resultado<std::string> corpo(net::ResultadoHttp<net::Resposta> resposta, const char* textoDaFalha) {
  // A failed request and a status such as 304 or 404 get the same text. `!resposta` must be tested
  // first, as the status is read through it.
  if (!resposta || resposta->status < 200 || resposta->status > 299) return falha(textoDaFalha);
  return std::move(resposta->corpo);
}

// Fetches `pedido` and hands the outcome to `depois` on the task pool, which then answers: the network part waits on
// no thread, and what is done with the body holds up neither the main loop nor the I/O thread.
void baixarEDepois(Contexto& contexto, net::Pedido pedido, Concluir concluir,
                   std::function<Resultado<Json>(net::ResultadoHttp<net::Resposta>)> depois) {
  net::enviarSemEsperar(std::move(pedido), [emSegundoPlano = contexto.emSegundoPlano, concluir = std::move(concluir),
                                            depois = std::move(depois)](net::ResultadoHttp<net::Resposta> resposta) {
    // std::function needs a copyable callable, so the answer sits behind a shared pointer: copying
    // the task copies no body, and the non-mutable lambda can still move the answer out.
    auto guardada = std::make_shared<net::ResultadoHttp<net::Resposta>>(std::move(resposta));
    emSegundoPlano([guardada, concluir, depois] {
      Resultado<Json> resultado = falha("Falha interna na atualização.");
      try {
        resultado = depois(std::move(*guardada));
      } catch (const std::exception& e) {
        // The handler has already returned by now, so an exception is turned into an error here
        // and `concluir` still gets its answer.
        resultado = falha(std::string("Falha interna na atualização: ") + e.what());
      }
      concluir(std::move(resultado));
    });
  });
}

Resultado<Json> oferta(net::ResultadoHttp<net::Resposta> resposta) {
  auto texto = corpo(std::move(resposta), textoManifestoIndisponivel);
  if (!texto) return std::unexpected(texto.error());
  auto manifesto = lerManifesto(*texto);
  if (!manifesto) return std::unexpected(manifesto.error());
  // A version that cannot be parsed compares as nullopt, which also differs from `greater`, so it
  // counts as nothing newer. With "1.0" running, "1.0.0" is equal and answers null, while "1.0.1"
  // is offered.
  if (compararVersoes(manifesto->versao, configuracoes::versao()) != std::strong_ordering::greater) {
    // Only a manifest that was read clears the slot; the error returns above leave the earlier
    // offer in place.
    ultimaOferta().lembrar(std::nullopt);
    return nullptr;
  }
  Json resultado{{"versao", manifesto->versao},
                 {"notas", manifesto->notas},
                 {"data", manifesto->data ? Json(*manifesto->data) : Json(nullptr)}};
  // Stored last because the move empties the manifest that `resultado` is built from, yet before
  // the answer goes out, so an install requested on receiving it finds the offer.
  ultimaOferta().lembrar(std::move(*manifesto));
  return resultado;
}

void procurar(Contexto& contexto, const Chamada&, Concluir concluir) {
  // Checked before the request, so without a valid key nothing is fetched; the key itself is not
  // needed until the install.
  if (auto chave = chaveConfigurada(); !chave) return concluir(std::unexpected(chave.error()));
  net::Pedido pedido{.url = configuracoes::enderecoDoManifesto(), .tempoLimite = tempoDoManifesto};
  baixarEDepois(contexto, std::move(pedido), std::move(concluir), oferta);
}

// Runs on the task pool. The signature is verified over the whole body before its comment is
// believed, and the disk is touched only after both checks pass.
Resultado<Json> instalarBaixado(const Manifesto& oferta, const ChavePublica& chave,
                                net::ResultadoHttp<net::Resposta> resposta) {
  const auto pacote = corpo(std::move(resposta), textoPacoteIndisponivel);
  if (!pacote) return std::unexpected(pacote.error());
  const auto assinatura = deBase64(oferta.assinatura);
  if (!assinatura) return falha(textoAssinaturaNaoConfere);
  const auto comentario = verificarAssinatura(chave, *assinatura, *pacote);
  if (!comentario) return std::unexpected(comentario.error());
  // The manifest is not signed: only the signed comment ties these bytes to this version, so an older signed
  // package offered under a newer number is refused here.
  if (!comentarioNomeia(*comentario, nomeDoPacote(oferta.versao), oferta.versao))
    return falha(textoAssinaturaNaoConfere);
  const auto versoes = pastaDeVersoes();
  if (!versoes) return falha(prefixoFalhaAoInstalar + versoes.error());
  if (auto instalado = instalarVersao(*versoes, oferta.versao, *pacote); !instalado)
    return std::unexpected(instalado.error());
  return nullptr;
}

void instalar(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  // The bridge has already checked that this argument is present and is text, which `at` and
  // `get_ref` rely on.
  const auto& versao = chamada.args.at("versao").get_ref<const std::string&>();
  auto lembrada = ultimaOferta().ler();
  // Compared as text, not by value: asking for "1.0" does not match a remembered "1.0.0".
  if (!lembrada || lembrada->versao != versao) return concluir(falha(textoNenhumaAtualizacao));
  auto chave = chaveConfigurada();
  if (!chave) return concluir(std::unexpected(chave.error()));
  // The address is copied here, before `*lembrada` is moved into the callback below.
  net::Pedido pedido{.url = lembrada->url};
  baixarEDepois(contexto, std::move(pedido), std::move(concluir),
                [oferta = std::move(*lembrada), chave = *chave](net::ResultadoHttp<net::Resposta> resposta) {
                  return instalarBaixado(oferta, chave, std::move(resposta));
                });
}

}  // namespace

Comando comandoProcurar() { return {.nome = "shell/atualizacao_procurar", .iniciar = procurar}; }

Comando comandoInstalar() {
  return {.nome = "shell/atualizacao_instalar", .argumentos = {{"versao", tipos::texto}}, .iniciar = instalar};
}

}  // namespace dz::atualizacao
