// The dovuro-ponte contract, checked against the real binary.
#include <gtest/gtest.h>
#include <signal.h>

#include <future>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "apoio/servidor_http.hpp"
#include "base/resultado.hpp"

namespace dz {
namespace {

// The path comes from the DZ_BINARIOS macro, so these tests run the built executable as a separate
// process and see it only through HTTP, its first output line and its exit code.
const std::string programa = std::string(DZ_BINARIOS) + "/dovuro-ponte";
// The process receives this value in DOVURO_PONTE_TOKEN and chamar sends it back as the Bearer
// token. The two must match, or the calls below would end in 401.
constexpr const char* segredo = "s3gredo-de-teste";

// Gives each test its own process and port. The process starts while the fixture is being
// constructed, and SetUp then learns the port from the address it prints.
class PonteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    linha = ponte.primeiraLinha();
    porta = teste::portaDaLinha(linha);
    // Port 0 means the line held no usable address. Stopping here keeps the test body from running
    // against a port that does not exist.
    ASSERT_NE(porta, 0u) << "first line was: " << linha;
  }
  // A map passed as cabecalhos replaces the default one whole, so a call that adds headers must
  // repeat Authorization itself, while a call that tests the token can leave it out.
  teste::RespostaHttp chamar(const std::string& caminho, const std::string& corpo,
                             std::map<std::string, std::string> cabecalhos = {
                                 {"Authorization", std::string("Bearer ") + segredo}}) {
    return teste::postar(porta, caminho, corpo, cabecalhos);
  }

  teste::PastaTemporaria pasta;
  // Declared after pasta, so it is destroyed before the folder is.
  teste::Processo ponte{programa, {}, {{"DOVURO_PONTE_TOKEN", segredo}}};
  std::string linha;
  unsigned porta = 0;
};

TEST_F(PonteTest, AnswersCommandsLikeTheApp) {
  const auto prefs = chamar("/preferencias", "{}");
  EXPECT_EQ(prefs.status, 200);
  // The whole object is compared, so a preference added, dropped or given another default fails
  // here.
  EXPECT_EQ(Json::parse(prefs.corpo), (Json{{"abrirEscondido", true},
                                            {"fecharEsconde", true},
                                            {"iconeBandeja", true},
                                            {"verificarOrtografia", true},
                                            {"zoom", 100}}));

  // An unknown command gives 404 and a known one with a missing argument gives 400. Either way the
  // body is a JSON string, so the caller can parse errors as it parses results.
  const auto desconhecido = chamar("/nao_existe", "{}");
  EXPECT_EQ(desconhecido.status, 404);
  EXPECT_TRUE(Json::parse(desconhecido.corpo).is_string());

  const auto semArgumento = chamar("/selo", "{}");
  EXPECT_EQ(semArgumento.status, 400);
  EXPECT_EQ(Json::parse(semArgumento.corpo), "Comando \"selo\": falta o argumento \"total\"");

  // midia_receber takes the raw bytes and its x- headers rather than a JSON object.
  const auto bruto = chamar("/midia_receber", std::string("\x89PNG\0", 5),
                            {{"Authorization", std::string("Bearer ") + segredo},
                             {"x-id", "a"},
                             {"x-mime", "image/png"},
                             {"x-miniatura", "false"}});
  // The explicit length of 5 above keeps the final NUL of the body. Converted from a plain C
  // string, it would stop after four bytes.
  EXPECT_EQ(bruto.status, 400);
  EXPECT_TRUE(Json::parse(bruto.corpo).is_string());
}

TEST_F(PonteTest, AnswersJsonForNestingAndNamesItCannotTake) {
  // Parsed or copied recursively, a body this deep would overflow the stack and end the process.
  const auto fundo = chamar("/selo", std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_EQ(fundo.status, 400);
  EXPECT_EQ(Json::parse(fundo.corpo),
            "Comando \"selo\": argumentos ilegíveis (JSON aninhado demais (mais de 256 níveis))");

  // The byte 0xE9 alone is not valid UTF-8. The reply carries U+FFFD in its place, which keeps the
  // error body parseable as JSON.
  const auto nomeRuim = chamar("/sel\xe9", "{}");
  EXPECT_EQ(nomeRuim.status, 404);
  EXPECT_EQ(Json::parse(nomeRuim.corpo), "Comando desconhecido: \"sel\uFFFD\"");

  EXPECT_EQ(chamar("/preferencias", "{}").status, 200) << "the bridge still answers";
}

TEST_F(PonteTest, RefusesCallsWithoutTheRightToken) {
  // The cases are no header at all, a wrong token, the right token with one character more, and
  // the right token without the "Bearer " prefix.
  for (const std::map<std::string, std::string>& cabecalhos :
       {std::map<std::string, std::string>{},
        {{"Authorization", "Bearer errado"}},
        {{"Authorization", std::string("Bearer ") + segredo + "x"}},
        {{"Authorization", segredo}}}) {
    EXPECT_EQ(chamar("/preferencias", "{}", cabecalhos).status, 401);
  }
}

// Left to its default action, SIGTERM would kill the process without an exit code of 0, so this
// needs the program to handle the signal and leave normally.
TEST_F(PonteTest, StopsCleanlyOnSigterm) { EXPECT_EQ(ponte.terminar(SIGTERM), 0); }

// Transfers from a server that accepts and never answers, as the page starts them, each call on a thread of its own.
class PonteComTransferenciasParadas : public PonteTest {
 protected:
  // GoogleTest calls just the most derived SetUp, so the base one has to be called by hand, and
  // first, because chamar needs the port.
  void SetUp() override {
    PonteTest::SetUp();
    ASSERT_EQ(chamar("/banco_abrir", R"({"usuario":"eu"})").status, 200);
  }
  // The calls still waiting end when the process does.
  void TearDown() override { ponte.terminar(SIGKILL); }
  // The body is serialized before the thread starts and the lambda holds copies, so the caller's
  // arguments may go away. The future has to be stored: one from std::async blocks in its
  // destructor, which would make this call wait for the stalled reply.
  void iniciar(const std::string& comando, const Json& args) {
    emCurso.push_back(std::async(std::launch::async,
                                 [this, comando, corpo = args.dump()] { return chamar("/" + comando, corpo).status; }));
  }
  // Takes four kinds of transfer in turn: with 8, ab0 and ab4 go to abrir_arquivo, ab1 and ab5 to
  // midia_baixar, and so on, two of each. It then polls the stalled server, for about 4 s at most
  // (200 times 20 ms), so that callers begin with the transfers already waiting.
  void iniciarDownloads(int quantos) {
    for (int i = 0; i < quantos; ++i) {
      const std::string id = "ab" + std::to_string(i);
      switch (i % 4) {
        case 0:
          iniciar("abrir_arquivo", {{"url", parado.endereco("/" + id)}, {"local", nullptr}, {"nome", "a"}, {"id", id}});
          break;
        case 1:
          iniciar("midia_baixar",
                  {{"pedidos", {{{"id", id}, {"mimeType", "image/png"}, {"url", parado.endereco("/m")}}}}});
          break;
        case 2:
          iniciar("importar_historico", {{"chave", "k"}, {"url", parado.endereco("/h")}, {"eu", "eu"}});
          break;
        default:
          iniciar("salvar_arquivo",
                  {{"url", parado.endereco("/s")}, {"local", nullptr}, {"caminho", (pasta.caminho() / id).string()}});
      }
    }
    // Every one of them has reached the server.
    for (int i = 0; i < 200 && static_cast<int>(parado.pedidos().size()) < quantos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // The one-hour delay is far longer than any limit used in these tests, so the transfers stay
  // open throughout.
  teste::ServidorDeTeste parado{[](const teste::PedidoRecebido&) -> teste::RespostaDeTeste {
    return {200, {}, "", std::chrono::hours(1)};
  }};
  // Destroying these futures waits for their threads. TearDown runs before the members are
  // destroyed, and killing the process there is what lets the waits finish.
  std::vector<std::future<int>> emCurso;
};

TEST_F(PonteComTransferenciasParadas, ThePagesRequestsDoNotWaitBehindThem) {
  iniciarDownloads(8);
  // This server replies at once, so a late answer can come only from the bridge holding the
  // request back.
  teste::ServidorDeTeste vivo([](const teste::PedidoRecebido&) -> teste::RespostaDeTeste { return {200, {}, "ok"}; });
  // Run on another thread so that the wait below can have a limit.
  auto resposta = std::async(std::launch::async, [&] {
    return chamar("/shell/http",
                  Json{{"method", "GET"}, {"url", vivo.endereco("/v1/me")}, {"headers", Json::object()}}.dump());
  });
  ASSERT_EQ(resposta.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the request waited behind the stalled downloads";
  EXPECT_EQ(Json::parse(resposta.get().corpo)["body"], "ok");
  // A zero wait just reads the state. Timeout shows the transfers were still open when the answer
  // came, so the request did not simply follow their end.
  for (auto& transferencia : emCurso)
    EXPECT_EQ(transferencia.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "still stalled";
}

TEST_F(PonteComTransferenciasParadas, QuittingEndsTheProcessAtOnceWithCodeZero) {
  iniciarDownloads(8);
  // The clock starts once the transfers are stalled and before the quit call, so the time taken by
  // the reply counts towards the two seconds.
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(chamar("/sair_do_app", "{}").status, 200);
  EXPECT_EQ(ponte.esperar(2), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
}

TEST(PonteServicos, AppInformationCarriesTheServerOriginTrimmed) {
  // The surrounding spaces and all three trailing slashes of DOVURO_SERVIDOR must be gone from the
  // "servidor" value, while the scheme, host and port stay.
  teste::PastaTemporaria pasta;
  teste::Processo ponte(programa, {},
                        {{"DOVURO_PONTE_TOKEN", segredo}, {"DOVURO_SERVIDOR", " http://127.0.0.1:9/// "}});
  const unsigned porta = teste::portaDaLinha(ponte.primeiraLinha());
  ASSERT_NE(porta, 0u);
  const auto resposta = teste::postar(porta, "/shell/app", "", {{"Authorization", std::string("Bearer ") + segredo}});
  EXPECT_EQ(resposta.status, 200);
  EXPECT_EQ(Json::parse(resposta.corpo),
            (Json{{"nome", "Dovuro Zezirezov"}, {"versao", "0.3.0"}, {"servidor", "http://127.0.0.1:9"}}));
}

TEST(PonteSemToken, RefusesToStart) {
  teste::Processo ponte(programa, {}, {{"DOVURO_PONTE_TOKEN", ""}});
  // The process has to end by itself, with code 2 to tell a refused start from the 0 of a normal
  // stop.
  EXPECT_EQ(ponte.esperar(10), 2);
}

TEST(PontePorta, ListensOnTheRequestedLoopbackPort) {
  teste::PastaTemporaria pasta;
  // Pick a port that is free now by asking for it through a first server.
  teste::Processo primeira(programa, {}, {{"DOVURO_PONTE_TOKEN", segredo}});
  const unsigned livre = teste::portaDaLinha(primeira.primeiraLinha());
  ASSERT_NE(livre, 0u);
  // The first process must be gone before the second starts, or the port would still be taken.
  primeira.terminar(SIGTERM);
  teste::Processo ponte(programa, {"--porta", std::to_string(livre)}, {{"DOVURO_PONTE_TOKEN", segredo}});
  EXPECT_EQ(ponte.primeiraLinha(), "http://127.0.0.1:" + std::to_string(livre) + "/");
}

}  // namespace
}  // namespace dz
