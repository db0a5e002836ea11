// The media commands and the page's HTTP service as the page reaches them: through dovuro-ponte, over HTTP.
#include <gtest/gtest.h>

#include <filesystem>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "apoio/servidor_http.hpp"
#include "base/resultado.hpp"

namespace dz {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string programa = std::string(DZ_BINARIOS) + "/dovuro-ponte";
constexpr const char* segredo = "s3gredo-da-midia";

// The bridge tells its address only in the first line it prints, so SetUp reads that line before a
// test makes a call. pasta stands before ponte because members are built top down and destroyed
// bottom up: the folder object exists when the process starts and outlives the process object.
class PonteMidiaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    porta = teste::portaDaLinha(ponte.primeiraLinha());
    // A fatal failure in SetUp keeps the test body from running, so no test posts to port 0.
    ASSERT_NE(porta, 0u);
  }
  teste::RespostaHttp chamar(const std::string& caminho, const std::string& corpo,
                             std::map<std::string, std::string> cabecalhos = {}) {
    // Replaces an Authorization passed by the caller, so this helper can't be used to try a wrong
    // token.
    cabecalhos["Authorization"] = std::string("Bearer ") + segredo;
    return teste::postar(porta, caminho, corpo, cabecalhos);
  }

  teste::PastaTemporaria pasta;
  teste::Processo ponte{programa, {}, {{"DOVURO_PONTE_TOKEN", segredo}}};
  unsigned porta = 0;
};

TEST_F(PonteMidiaTest, RawBodyIsStoredAndFoundAgain) {
  const auto semConta = chamar("/midia_receber", "x", {{"x-id", "ab"}});
  EXPECT_EQ(semConta.status, 400);
  EXPECT_EQ(Json::parse(semConta.corpo), "Nenhuma conta aberta");

  ASSERT_EQ(chamar("/banco_abrir", R"({"usuario":"eu"})").status, 200);
  // The length is given because the text holds NUL bytes, where a plain C string would end: 8 + 4
  // + 4 bytes make 16.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const auto recebido = chamar("/midia_receber", bytes, {{"x-id", "ab12"}, {"x-mime", "image/png"}});
  ASSERT_EQ(recebido.status, 200) << recebido.corpo;
  EXPECT_EQ(Json::parse(recebido.corpo), 16);
  // The account "eu" shows up as the folder chat-eu, and image/png as the extension .png.
  const fs::path arquivo = pasta.pastaDeDados() / "midia" / "chat-eu" / "ab12.png";
  EXPECT_EQ(fs::file_size(arquivo), 16u);

  // The lookup has to ignore the case of the type: IMAGE/PNG still finds the file stored as
  // image/png. No thumbnail was sent, so its place is null.
  const auto locais = chamar("/midia_locais", R"({"pedidos":[{"id":"ab12","mimeType":"IMAGE/PNG"}]})");
  ASSERT_EQ(locais.status, 200);
  EXPECT_EQ(Json::parse(locais.corpo), (Json{{"ab12", {{"arquivo", arquivo.string()}, {"miniatura", nullptr}}}}));

  const auto invalido = chamar("/midia_receber", bytes, {{"x-id", "../ab"}});
  EXPECT_EQ(invalido.status, 400);
  EXPECT_EQ(Json::parse(invalido.corpo), "Arquivo inválido");
}

TEST_F(PonteMidiaTest, HttpServiceAnswersAnyStatusAndNamesItsFailures) {
  teste::ServidorDeTeste servidor([](const teste::PedidoRecebido& p) -> teste::RespostaDeTeste {
    if (p.caminho == "/lento") return {200, {}, "tarde", 3s};
    return {409, {{"Content-Type", "application/json"}}, R"({"error":{"code":"CONFLICT"}})"};
  });
  // Two statuses are in play: the bridge's own 200 says that an answer came, and the server's 409
  // travels inside the JSON.
  const auto resposta = chamar("/shell/http", Json{{"method", "POST"},
                                                   {"url", servidor.endereco("/v1/x")},
                                                   {"headers", {{"Authorization", "Bearer t"}}},
                                                   {"body", "{}"},
                                                   {"timeout", 5000},
                                                   {"id", "r1"}}
                                                  .dump());
  ASSERT_EQ(resposta.status, 200) << resposta.corpo;
  EXPECT_EQ(
      Json::parse(resposta.corpo),
      (Json{{"status", 409},
            {"headers", {{"content-type", "application/json"}, {"content-length", "29"}, {"connection", "close"}}},
            {"body", R"({"error":{"code":"CONFLICT"}})"}}));
  EXPECT_EQ(servidor.pedidos().back().cabecalhos.at("authorization"), "Bearer t");

  // The limit of 100 ms runs out long before the 3 s this route takes. With no answer to pass on,
  // the bridge's own status becomes 400.
  const auto lento = chamar(
      "/shell/http",
      Json{{"method", "GET"}, {"url", servidor.endereco("/lento")}, {"headers", Json::object()}, {"timeout", 100}}
          .dump());
  EXPECT_EQ(lento.status, 400);
  EXPECT_EQ(Json::parse(lento.corpo), "Tempo esgotado");
  const auto recusado = chamar(
      "/shell/http", Json{{"method", "GET"}, {"url", "http://127.0.0.1:1/"}, {"headers", Json::object()}}.dump());
  EXPECT_EQ(recusado.status, 400);
  EXPECT_TRUE(Json::parse(recusado.corpo).get<std::string>().starts_with("Falha de conexão: ")) << recusado.corpo;
}

}  // namespace
}  // namespace dz
