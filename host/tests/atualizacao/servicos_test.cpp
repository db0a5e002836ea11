/*
 * Drives the update services from the check to the installed files, with a local server that plays
 * both the manifest and the package download. The fixture points the app at that server and at a
 * test key through environment variables; a test sets an offer, calls the check and then the
 * install. The install takes only the version that the last check found, so the order of the calls
 * matters. Refusals are checked by the error text, and several also by the requests the server saw
 * and by the folder that must stay empty.
 */
#include "atualizacao/servicos.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "apoio/comandos_de_teste.hpp"
#include "apoio/plataforma_de_teste.hpp"
#include "apoio/servidor_http.hpp"
#include "app/tabela_de_servicos.hpp"
#include "atualizacao/apoio_de_atualizacao.hpp"
#include "atualizacao/instalacao.hpp"
#include "atualizacao/manifesto.hpp"
#include "atualizacao/minisign.hpp"

namespace dz::atualizacao {
namespace {

namespace fs = std::filesystem;
using teste::PedidoRecebido;
using teste::RespostaDeTeste;

// The running program is 0.3.0; the reference server's offer is played by a local server whose answers each test
// sets.
class ServicosDeAtualizacao : public teste::ComandosDeTeste {
 protected:
  ServicosDeAtualizacao() {
    // The members, the server among them, are ready before this body runs, so the address is
    // already known.
    setenv("DOVURO_ATUALIZACAO_MANIFESTO", servidor.endereco("/atualizacao/manifesto.json").c_str(), 1);
    setenv("DOVURO_ATUALIZACAO_CHAVE", chave.publicaEmBase64().c_str(), 1);
  }
  ~ServicosDeAtualizacao() override {
    // The environment belongs to the whole process, so without this later tests would see an
    // address whose server is gone.
    unsetenv("DOVURO_ATUALIZACAO_MANIFESTO");
    unsetenv("DOVURO_ATUALIZACAO_CHAVE");
  }

  /// Offers `versao` with `pacote`, signed as `assinatura` (by default: the test key over the package, with the
  /// release's comment for that version).
  void oferecer(const std::string& versao, const std::string& pacote, std::optional<std::string> assinatura = {}) {
    // Signing runs an outside program, so it is done before the lock is taken and does not hold up
    // a request that is being answered.
    const auto minisig = assinatura ? *assinatura : chave.assinar(pacote, teste::comentarioDaRelease(versao));
    std::lock_guard trava(mutex_);
    pacote_ = pacote;
    // The address and signature at the top level are decoys: an app that took them instead of the
    // linux-x86_64 entry would fail to download or to verify.
    manifesto_ = Json{{"version", versao},
                      {"notes", "Correções"},
                      {"pub_date", "2026-01-02T03:04:05Z"},
                      {"url", "http://127.0.0.1:9/nao-e-esta"},
                      {"signature", "não é esta"},
                      {"platforms",
                       {{"linux-x86_64",
                         {{"url", servidor.endereco("/atualizacao/pacotes/" + nomeDoPacote(versao))},
                          {"signature", teste::emBase64(minisig)}}}}}}
                     .dump();
  }
  void responderManifesto(RespostaDeTeste resposta) {
    std::lock_guard trava(mutex_);
    // Once set, this answer wins over whatever oferecer puts in the manifest, until the test ends.
    respostaDoManifesto_ = std::move(resposta);
  }
  int pedidosDoPacote() const {
    const auto pedidos = servidor.pedidos();
    // Counts by path prefix, so a download under any package name is seen.
    return static_cast<int>(std::ranges::count_if(
        pedidos, [](const PedidoRecebido& p) { return p.caminho.starts_with("/atualizacao/pacotes/"); }));
  }
  fs::path versoes() const { return pasta.pastaDeDados() / "versoes"; }
  // A folder that is missing and one that is empty both count, since a failed install may already
  // have created it.
  bool nadaInstalado() const { return !fs::exists(versoes()) || fs::is_empty(versoes()); }

  teste::ChaveDeTeste chave{pasta.caminho() / "chave"};

 private:
  RespostaDeTeste responder(const PedidoRecebido& pedido) {
    // The test changes these fields while the server may be answering, so both sides take the same
    // mutex.
    std::lock_guard trava(mutex_);
    if (pedido.caminho == "/atualizacao/manifesto.json")
      return respostaDoManifesto_ ? *respostaDoManifesto_ : RespostaDeTeste{.corpo = manifesto_};
    if (pedido.caminho.starts_with("/atualizacao/pacotes/")) return {.corpo = pacote_};
    return {.status = 404};
  }

  std::mutex mutex_;
  std::string manifesto_ = "{}";
  std::string pacote_;
  std::optional<RespostaDeTeste> respostaDoManifesto_;

 protected:
  // Declared last on purpose: it is built after the fields its handler reads and destroyed before
  // them, so no request can meet a mutex or string that is gone.
  teste::ServidorDeTeste servidor{[this](const PedidoRecebido& pedido) { return responder(pedido); }};
};

TEST_F(ServicosDeAtualizacao, FindsTheNewerVersionAndInstallsItsVerifiedPackage) {
  oferecer("0.3.1", teste::pacoteValido("versão nova"));
  // The manifest's version, notes and pub_date come back as versao, notas and data, and the date
  // text is unchanged.
  EXPECT_EQ(chamar("shell/atualizacao_procurar"),
            Json({{"versao", "0.3.1"}, {"notas", "Correções"}, {"data", "2026-01-02T03:04:05Z"}}));
  EXPECT_EQ(chamar("shell/atualizacao_instalar", {{"versao", "0.3.1"}}), Json(nullptr));
  EXPECT_EQ(pedidosDoPacote(), 1);
  EXPECT_EQ(fs::read_symlink(versoes() / "atual"), "0.3.1");
  EXPECT_EQ(teste::lerArquivo(versoes() / "0.3.1/dovuro-zezirezov"), "versão nova");
}

TEST_F(ServicosDeAtualizacao, OffersNothingThatIsNotNewerAndThenHasNothingToInstall) {
  // An equal version, an older one, and one with only two parts. Each round first finds 0.3.1
  // again, so that there is an offer to forget.
  for (const std::string versao : {"0.3.0", "0.2.9", "0.3"}) {
    oferecer("0.3.1", teste::pacoteValido());
    ASSERT_TRUE(chamar("shell/atualizacao_procurar"));
    oferecer(versao, teste::pacoteValido());
    EXPECT_EQ(chamar("shell/atualizacao_procurar"), Json(nullptr)) << versao;
    // The earlier offer is forgotten too.
    EXPECT_EQ(chamar("shell/atualizacao_instalar", {{"versao", "0.3.1"}}), falha(textoNenhumaAtualizacao)) << versao;
  }
  // Counted over all three rounds: an install without an offer must fail before it downloads
  // anything.
  EXPECT_EQ(pedidosDoPacote(), 0);
  EXPECT_TRUE(nadaInstalado());
}

TEST_F(ServicosDeAtualizacao, InstallsOnlyTheVersionTheLastCheckFound) {
  // No check has run yet, so there is nothing to install, even though the version has a valid
  // form.
  EXPECT_EQ(chamar("shell/atualizacao_instalar", {{"versao", "0.3.1"}}), falha(textoNenhumaAtualizacao));
  oferecer("0.3.1", teste::pacoteValido());
  ASSERT_TRUE(chamar("shell/atualizacao_procurar"));
  // The offer is 0.3.1; asking for another number is refused without a download, so a caller
  // cannot choose a version by itself.
  EXPECT_EQ(chamar("shell/atualizacao_instalar", {{"versao", "0.4.0"}}), falha(textoNenhumaAtualizacao));
  EXPECT_EQ(pedidosDoPacote(), 0);
  EXPECT_TRUE(nadaInstalado());
}

TEST_F(ServicosDeAtualizacao, InstallsNothingWhenTheSignatureDoesNotHold) {
  const auto pacote = teste::pacoteValido();
  teste::ChaveDeTeste outra{pasta.caminho() / "outra"};
  auto adulterado = pacote;
  adulterado[adulterado.size() / 2] ^= 1;
  // The cases are functions and not values because the fixture holds one offer at a time, and each
  // must be set just before its round.
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"tampered package",
       [&] { oferecer("0.3.1", adulterado, chave.assinar(pacote, teste::comentarioDaRelease("0.3.1"))); }},
      {"another key", [&] { oferecer("0.3.1", pacote, outra.assinar(pacote, teste::comentarioDaRelease("0.3.1"))); }},
      // An old signed package offered under a newer number.
      {"comment of another version",
       [&] { oferecer("0.3.1", pacote, chave.assinar(pacote, teste::comentarioDaRelease("0.2.0"))); }},
      {"comment of another file",
       [&] { oferecer("0.3.1", pacote, chave.assinar(pacote, "timestamp:1\tfile:outro.tar.gz\tversion:0.3.1")); }},
      {"legacy signature",
       [&] { oferecer("0.3.1", pacote, chave.assinar(pacote, teste::comentarioDaRelease("0.3.1"), true)); }},
  };
  for (const auto& [nome, preparar] : casos) {
    preparar();
    // The check still succeeds with a bad signature, because the signature covers the package and
    // that is fetched only on install.
    ASSERT_TRUE(chamar("shell/atualizacao_procurar")) << nome;
    EXPECT_EQ(chamar("shell/atualizacao_instalar", {{"versao", "0.3.1"}}), falha(textoAssinaturaNaoConfere)) << nome;
    EXPECT_TRUE(nadaInstalado()) << nome;
  }
}

TEST_F(ServicosDeAtualizacao, ACheckFailsWithoutAKeyOrAReadableManifest) {
  oferecer("0.3.1", teste::pacoteValido());
  setenv("DOVURO_ATUALIZACAO_CHAVE", "", 1);
  EXPECT_EQ(chamar("shell/atualizacao_procurar"), falha(textoSemChave));
  // Without a key the check stops before it asks for the manifest, so the server has seen no
  // request.
  EXPECT_TRUE(servidor.pedidos().empty());
  setenv("DOVURO_ATUALIZACAO_CHAVE", "abc", 1);
  EXPECT_EQ(chamar("shell/atualizacao_procurar"), falha(textoChaveInvalida));
  setenv("DOVURO_ATUALIZACAO_CHAVE", chave.publicaEmBase64().c_str(), 1);

  // In order: an error status with a readable body, JSON without its closing brace, a version that
  // is not a number, no address, and an address with a file scheme. Only the first counts as
  // unavailable; the others count as invalid.
  const std::pair<RespostaDeTeste, const char*> casos[] = {
      {{.status = 500, .corpo = "{}"}, textoManifestoIndisponivel},
      {{.corpo = "{\"version\": \"0.3.1\""}, textoManifestoInvalido},
      {{.corpo = R"({"version": "próxima", "url": "http://127.0.0.1/p", "signature": "x"})"}, textoManifestoInvalido},
      {{.corpo = R"({"version": "0.3.1", "signature": "x"})"}, textoManifestoInvalido},
      {{.corpo = R"({"version": "0.3.1", "url": "file:///etc/passwd", "signature": "x"})"}, textoManifestoInvalido},
  };
  for (const auto& [resposta, texto] : casos) {
    responderManifesto(resposta);
    EXPECT_EQ(chamar("shell/atualizacao_procurar"), falha(texto)) << resposta.corpo;
  }
  // Nothing is expected to listen there, so the connection fails, and that gets the same text as
  // the error status above.
  setenv("DOVURO_ATUALIZACAO_MANIFESTO", "http://127.0.0.1:9/fechado", 1);
  EXPECT_EQ(chamar("shell/atualizacao_procurar"), falha(textoManifestoIndisponivel));
}

TEST_F(ServicosDeAtualizacao, ATopLevelAddressServesWhenThereIsNoEntryForThisPlatform) {
  const auto pacote = teste::pacoteValido("só no topo");
  // The address ends in just "p" while the trusted comment names the full package file. The
  // install below succeeds, so the comment is not compared with the file name in the address.
  responderManifesto(
      {.corpo = Json{{"version", "0.3.1"},
                     {"url", servidor.endereco("/atualizacao/pacotes/p")},
                     {"signature", teste::emBase64(chave.assinar(pacote, teste::comentarioDaRelease("0.3.1")))},
                     {"platforms", {{"windows-x86_64", {{"url", "http://127.0.0.1:9/"}}}}}}
                    .dump()});
  oferecer("9.9.9", pacote);  // only for the package route; the manifest answer above wins
  // A manifest without notes gives an empty string, and one without a date gives null.
  EXPECT_EQ(chamar("shell/atualizacao_procurar"), Json({{"versao", "0.3.1"}, {"notas", ""}, {"data", nullptr}}));
  EXPECT_EQ(chamar("shell/atualizacao_instalar", {{"versao", "0.3.1"}}), Json(nullptr));
  EXPECT_EQ(teste::lerArquivo(versoes() / "atual/dovuro-zezirezov"), "só no topo");
}

// Counts the calls instead of restarting anything, so a second restart would show as well.
class PlataformaQueReinicia : public teste::PlataformaDeTeste {
 public:
  Resultado<void> reiniciar() override {
    ++reinicios;
    return {};
  }
  int reinicios = 0;
};

TEST(ServicoReiniciar, AsksTheDesktopToRestartAndAnswersFirstWhereThereIsNoneItRefuses) {
  const auto tabela = tabelaDeServicos();
  const auto servico = std::ranges::find(tabela, "shell/reiniciar", &Comando::nome);
  ASSERT_NE(servico, tabela.end());
  Estado estado;
  PlataformaQueReinicia comJanela;
  Contexto contexto{estado, comJanela};
  // This service is called through `executar` directly, with an empty call, as it needs no
  // arguments.
  EXPECT_EQ(servico->executar(contexto, {}), Json(nullptr));
  EXPECT_EQ(comJanela.reinicios, 1);
  // Same service and state with the plain platform, so the refusal comes from the platform alone.
  teste::PlataformaDeTeste semJanela;
  Contexto semContexto{estado, semJanela};
  EXPECT_EQ(servico->executar(semContexto, {}), falha("Só o aplicativo pode ser reiniciado."));
}

}  // namespace
}  // namespace dz::atualizacao
