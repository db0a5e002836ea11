// The HTTP client and the page's HTTP service against a real server on loopback.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "apoio/plataforma_de_teste.hpp"
#include "apoio/servidor_http.hpp"
#include "net/cliente_http.hpp"
#include "net/servico_http.hpp"

namespace dz {
namespace {

using namespace std::chrono_literals;
using teste::PedidoRecebido;
using teste::RespostaDeTeste;

// The header names have capitals here, while the tests look them up in lower case, so they also
// check that the client lowers them. /eco returns the method and body it received, which lets a
// test see what was really sent.
RespostaDeTeste rotas(const PedidoRecebido& p) {
  if (p.caminho == "/ok") return {200, {{"X-Um", "1"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}, "olá"};
  if (p.caminho == "/desvio") return {302, {{"Location", "/ok"}}, ""};
  // The time-out and cancel tests need a wait well above their own limits: lowering these 3 s
  // below 2.5 s would make the cancel test pass without a cancel.
  if (p.caminho == "/lento") return {200, {}, "tarde", 3s};
  // Cuts the connection after 1000 of the 100000 bytes, when the status and headers have already
  // arrived.
  if (p.caminho == "/cortado") return {200, {}, std::string(100000, 'x'), 0ms, 1000};
  if (p.caminho == "/eco") return {201, {{"Content-Type", "text/plain"}}, p.metodo + " " + p.corpo};
  return {404, {}, "nada"};
}

class ClienteHttpTest : public ::testing::Test {
 protected:
  teste::ServidorDeTeste servidor{rotas};
};

// Returns the first match, and the comparison is exact, so names must be asked for in lower case.
// The marker for a missing header differs from an empty string, because a header may be present
// with an empty value.
std::string cabecalho(const net::Resposta& r, std::string_view nome) {
  for (const auto& [n, v] : r.cabecalhos)
    if (n == nome) return v;
  return "(ausente)";
}

TEST_F(ClienteHttpTest, AnswersEveryStatusWithItsBodyAndFollowsRedirects) {
  const auto ok = net::baixar(servidor.endereco("/ok"));
  ASSERT_TRUE(ok) << ok.error().texto;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->corpo, "olá");
  EXPECT_EQ(cabecalho(*ok, "x-um"), "1");

  // A 404 is still a result with a value; only a request that got no complete answer is an error.
  const auto ausente = net::baixar(servidor.endereco("/sumiu"));
  ASSERT_TRUE(ausente);
  EXPECT_EQ(ausente->status, 404);
  EXPECT_EQ(ausente->corpo, "nada");

  const auto desviado = net::baixar(servidor.endereco("/desvio"));
  ASSERT_TRUE(desviado);
  EXPECT_EQ(desviado->status, 200);
  EXPECT_EQ(desviado->corpo, "olá");
  EXPECT_EQ(cabecalho(*desviado, "location"), "(ausente)") << "only the final answer's headers are kept";
}

TEST_F(ClienteHttpTest, SendsMethodHeadersAndBodyAsGivenAndNothingOfItsOwn) {
  // The body is 14 bytes with a NUL in the middle (5 + 1 + 8), so a client that took it for a C
  // string would send only "dados". The empty and blank header values check that such headers are
  // sent and not dropped.
  net::Pedido pedido{.metodo = "PATCH",
                     .url = servidor.endereco("/eco"),
                     .cabecalhos = {{"X-Assinatura", "abc"}, {"X-Vazio", ""}, {"X-Branco", " \t"}},
                     .corpo = std::string("dados\0binarios", 14)};
  const auto resposta = net::enviar(pedido);
  ASSERT_TRUE(resposta) << resposta.error().texto;
  EXPECT_EQ(resposta->status, 201);
  EXPECT_EQ(resposta->corpo, "PATCH " + std::string("dados\0binarios", 14));
  const auto recebido = servidor.pedidos().back().cabecalhos;
  EXPECT_EQ(recebido.at("x-assinatura"), "abc");
  EXPECT_EQ(recebido.at("x-vazio"), "");
  EXPECT_TRUE(recebido.contains("x-branco")) << "a blank value is still a header given";
  // These are headers that HTTP libraries tend to add by themselves. The server must not see them
  // unless the caller gave them.
  for (const char* proprio : {"accept", "content-type", "expect", "user-agent"})
    EXPECT_FALSE(recebido.contains(proprio)) << proprio;
}

TEST_F(ClienteHttpTest, TellsFailuresApart) {
  struct Caso {
    const char* nome;
    net::Pedido pedido;
    net::TipoDeFalha tipo;
  };
  // The type tells how far a request got: envio when no answer began, corpo when the answer broke
  // off, tempoEsgotado when the limit ran out. Addresses outside HTTP, malformed methods and
  // malformed headers count as envio too, so callers need no separate check for them.
  const Caso casos[] = {
      {"refused connection", {.url = "http://127.0.0.1:1/"}, net::TipoDeFalha::envio},
      {"cut mid-body", {.url = servidor.endereco("/cortado")}, net::TipoDeFalha::corpo},
      {"time-out", {.url = servidor.endereco("/lento"), .tempoLimite = 200ms}, net::TipoDeFalha::tempoEsgotado},
      {"local file address", {.url = "file:///etc/passwd"}, net::TipoDeFalha::envio},
      {"invalid method", {.metodo = "GE T", .url = servidor.endereco("/ok")}, net::TipoDeFalha::envio},
      {"header injection",
       {.url = servidor.endereco("/ok"), .cabecalhos = {{"X-A", "1\r\nX-B: 2"}}},
       net::TipoDeFalha::envio},
      {"invalid header name", {.url = servidor.endereco("/ok"), .cabecalhos = {{"X A", "1"}}}, net::TipoDeFalha::envio},
  };
  for (const auto& caso : casos) {
    const auto resposta = net::enviar(caso.pedido);
    ASSERT_FALSE(resposta) << caso.nome;
    EXPECT_EQ(resposta.error().tipo, caso.tipo) << caso.nome << ": " << resposta.error().texto;
    EXPECT_FALSE(resposta.error().texto.empty()) << caso.nome;
  }
  // The status line came before the cut, so the error still carries the 200.
  const auto cortado = net::baixar(servidor.endereco("/cortado"));
  EXPECT_EQ(cortado.error().status, 200);
}

TEST_F(ClienteHttpTest, CancellingFromAnotherThreadEndsTheWaitEarly) {
  // Declared before the thread, so it is destroyed after it: the jthread joins in its destructor
  // and never writes to a flag that is gone.
  std::atomic<bool> cancelar = false;
  const auto inicio = std::chrono::steady_clock::now();
  std::jthread outro([&] {
    std::this_thread::sleep_for(100ms);
    cancelar = true;
  });
  const auto resposta = net::enviar({.url = servidor.endereco("/lento"), .cancelar = &cancelar});
  ASSERT_FALSE(resposta);
  EXPECT_EQ(resposta.error().tipo, net::TipoDeFalha::cancelado);
  // The flag is set after 100 ms and the server would answer after 3 s, so ending under 2.5 s can
  // only be the work of the cancel.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2500ms);
}

TEST(FrasePadrao, NamesTheStatus) {
  EXPECT_EQ(net::frasePadrao(404), "Not Found");
  EXPECT_EQ(net::frasePadrao(500), "Internal Server Error");
  // A code without a standard phrase gives an empty text, not an error.
  EXPECT_EQ(net::frasePadrao(599), "");
}

// The page's service as the bridge runs it.
class ServicoHttpTest : public ClienteHttpTest {
 protected:
  // Turns the callback of the service into a plain return value. The callback refers to the local
  // promise, which is sound because get() doesn't return before the result has been set; a service
  // that never called back would hang the test here.
  Resultado<Json> chamar(Json args) {
    Chamada chamada;
    chamada.args = std::move(args);
    std::promise<Resultado<Json>> resposta;
    net::servicoHttp(contexto, chamada, [&](Resultado<Json> r) { resposta.set_value(std::move(r)); });
    return resposta.get_future().get();
  }
  teste::PlataformaDeTeste plataforma;
  Estado estado;
  // Built from the two members above, so it must stay declared after them.
  Contexto contexto{estado, plataforma};
};

TEST_F(ServicoHttpTest, AnswersStatusHeadersAndBody) {
  const auto resposta = chamar({{"method", "POST"},
                                {"url", servidor.endereco("/eco")},
                                {"headers", {{"Content-Type", "application/json"}}},
                                {"body", "{\"a\":1}"},
                                {"timeout", 5000},
                                {"id", "p1"}});
  ASSERT_TRUE(resposta) << resposta.error();
  EXPECT_EQ((*resposta)["status"], 201);
  EXPECT_EQ((*resposta)["body"], "POST {\"a\":1}");
  EXPECT_EQ((*resposta)["headers"]["content-type"], "text/plain");
  EXPECT_EQ(servidor.pedidos().back().cabecalhos.at("content-type"), "application/json");

  const auto repetidos = chamar({{"method", "GET"}, {"url", servidor.endereco("/ok")}, {"headers", Json::object()}});
  ASSERT_TRUE(repetidos);
  // A JSON object has one value per name, so repeated headers are joined with a comma in the order
  // they came.
  EXPECT_EQ((*repetidos)["headers"]["set-cookie"], "a=1, b=2");
  const auto ausente = chamar({{"method", "GET"}, {"url", servidor.endereco("/x")}, {"headers", Json::object()}});
  ASSERT_TRUE(ausente) << "a 404 is an answer";
  EXPECT_EQ((*ausente)["status"], 404);
}

TEST_F(ServicoHttpTest, TimeOutAndTransportFailureHaveTheirOwnTexts) {
  const auto lento =
      chamar({{"method", "GET"}, {"url", servidor.endereco("/lento")}, {"headers", Json::object()}, {"timeout", 100}});
  // The time-out has a fixed text that is compared whole, while a transport failure is checked by
  // its prefix only, which leaves the detail after it free to vary.
  EXPECT_EQ(lento, Resultado<Json>(std::unexpected(std::string(net::textoTempoEsgotado))));
  const auto recusado = chamar({{"method", "GET"}, {"url", "http://127.0.0.1:1/"}, {"headers", Json::object()}});
  ASSERT_FALSE(recusado);
  EXPECT_TRUE(recusado.error().starts_with(net::prefixoSemConexao)) << recusado.error();
}

// An abort knows its request only by the id. It must work in both orders, because the page's two
// calls may overtake each other: once while the request runs, and once before the service has seen
// it.
TEST_F(ServicoHttpTest, AbortStopsARequestInFlightAndOneNotStartedYet) {
  // The abort needs its own thread because chamar blocks until the request ends. The 150 ms give
  // the request time to start.
  std::jthread abortar([&] {
    std::this_thread::sleep_for(150ms);
    Chamada chamada;
    chamada.args = {{"id", "lento-1"}};
    (void)net::servicoHttpAbortar(contexto, chamada);
  });
  const auto emCurso =
      chamar({{"method", "GET"}, {"url", servidor.endereco("/lento")}, {"headers", Json::object()}, {"id", "lento-1"}});
  EXPECT_EQ(emCurso, Resultado<Json>(std::unexpected(std::string(net::textoCancelado))));

  // Nothing is running under lento-2 yet, so the service has to remember the abort until the
  // request with that id arrives.
  Chamada antes;
  antes.args = {{"id", "lento-2"}};
  (void)net::servicoHttpAbortar(contexto, antes);
  const auto inicio = std::chrono::steady_clock::now();
  const auto antecipado =
      chamar({{"method", "GET"}, {"url", servidor.endereco("/lento")}, {"headers", Json::object()}, {"id", "lento-2"}});
  EXPECT_EQ(antecipado, Resultado<Json>(std::unexpected(std::string(net::textoCancelado))));
  // Without the remembered abort the request would last the 3 s of /lento and miss this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2000ms);
}

}  // namespace
}  // namespace dz
