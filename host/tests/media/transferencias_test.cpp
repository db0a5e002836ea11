// Downloads into the cache and uploads from it, against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>

#include "apoio/comandos_de_teste.hpp"
#include "apoio/servidor_http.hpp"

namespace dz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using teste::PedidoRecebido;
using teste::RespostaDeTeste;

using teste::lerArquivo;

// Builds a failed result, so that a whole outcome, value or error, can stand in a table and be
// compared with one EXPECT_EQ.
Resultado<Json> erro(const char* texto) { return std::unexpected(std::string(texto)); }

// Successful downloads carry their own path in the body, so a file's content tells which address
// filled it: /ok/c1 is stored as "conteudo /ok/c1". Paths with no route fall through to 404, which
// the tests use as a missing file.
RespostaDeTeste rotas(const PedidoRecebido& p) {
  // The 150 ms keep a transfer open long enough for others to overlap with it; with instant
  // answers the count of simultaneous requests would say nothing.
  if (p.caminho.starts_with("/lento/")) return {200, {}, "conteudo " + p.caminho, 150ms};
  if (p.caminho.starts_with("/ok/")) return {200, {}, "conteudo " + p.caminho};
  if (p.caminho == "/desvio") return {307, {{"Location", "/ok/desviado"}}, ""};
  // The last value cuts the connection after 100 of the 50000 bytes, so the client sees a good
  // status and then a broken body.
  if (p.caminho == "/cortado") return {200, {}, std::string(50000, 'x'), 0ms, 100};
  if (p.caminho == "/proibido") return {403, {}, "<Error/>"};
  if (p.caminho.starts_with("/subir")) return {200, {}, ""};
  return {404, {}, "nada"};
}

class TransferenciasTest : public teste::ComandosDeTeste {
 protected:
  // The media commands refuse to work without an open account, so one is opened before each test;
  // the last test closes it again.
  void SetUp() override { abrirConta(); }
  // Both addresses are Json rather than strings because null is a legal value, meaning there is
  // nothing to fetch for that part.
  Json pedido(const std::string& id, Json url, Json miniatura = nullptr, const char* mime = "image/jpeg") {
    return {{"id", id}, {"url", std::move(url)}, {"thumbnailUrl", std::move(miniatura)}, {"mimeType", mime}};
  }
  // Builds the entry expected in the answer for one id. The extension applies to the main file
  // alone, since thumbnails are always .mini.jpg: local("a5", true, false, "mp4") gives the path
  // of a5.mp4 and a null thumbnail.
  Json local(const std::string& id, bool arquivo, bool miniatura, const char* extensao = "jpg") {
    auto caminho = [&](const std::string& nome, bool ha) -> Json {
      return ha ? Json((pastaDaMidia() / nome).string()) : Json(nullptr);
    };
    return {{"arquivo", caminho(id + "." + extensao, arquivo)}, {"miniatura", caminho(id + ".mini.jpg", miniatura)}};
  }
  // The paths come in the order the server recorded them, and each call returns a new vector.
  // Iterators to be compared must therefore come from one saved copy.
  std::vector<std::string> caminhosPedidos() {
    std::vector<std::string> caminhos;
    for (const auto& p : servidor.pedidos()) caminhos.push_back(p.caminho);
    return caminhos;
  }

  teste::ServidorDeTeste servidor{rotas};
};

// Five attachments with a thumbnail each make ten requests, enough to queue behind the limit of
// three. The order is checked per attachment only; nothing is asked about the order between
// different ids.
TEST_F(TransferenciasTest, FiveAttachmentsNeverMoreThanThreeInFlightEachMainFileFirst) {
  Json pedidos = Json::array();
  for (int i = 1; i <= 5; ++i) {
    const auto id = "f" + std::to_string(i);
    pedidos.push_back(pedido(id, servidor.endereco("/lento/" + id), servidor.endereco("/lento/" + id + "-mini")));
  }
  const auto resposta = chamar("midia_baixar", {{"pedidos", pedidos}});
  ASSERT_TRUE(resposta) << resposta.error();
  // Three is what the permits allow; at least two shows the transfers do overlap.
  EXPECT_LE(servidor.maximoSimultaneo(), 3);
  EXPECT_GE(servidor.maximoSimultaneo(), 2);
  for (int i = 1; i <= 5; ++i) {
    const auto id = "f" + std::to_string(i);
    EXPECT_EQ(resposta->at(id), local(id, true, true));
    EXPECT_EQ(lerArquivo(pastaDaMidia() / (id + ".jpg")), "conteudo /lento/" + id);
    EXPECT_EQ(lerArquivo(pastaDaMidia() / (id + ".mini.jpg")), "conteudo /lento/" + id + "-mini");
    const auto caminhos = caminhosPedidos();
    // Comparing the two iterators compares arrival positions. The search matches whole paths, so
    // "/lento/f1" doesn't stop at "/lento/f1-mini", and a main file that was never asked for gives
    // end() and fails the check.
    const auto principal = std::ranges::find(caminhos, "/lento/" + id);
    EXPECT_LT(principal, std::ranges::find(caminhos, "/lento/" + id + "-mini")) << id;
  }
  EXPECT_EQ(servidor.pedidos().size(), 10u);
}

// Holds the pool's workers on a latch and requires the download request to reach the server all
// the same. If a command ran its transfer on the pool, the request would not show up until the
// latch opened.
TEST_F(TransferenciasTest, DownloadsStartWhileEveryPoolWorkerIsBusy) {
  const fs::path salvo = pasta.caminho() / "salvo.txt";
  // The history case is meant to end in an error: its key is refused, yet the request for
  // /ok/historico must still go out. What matters for all three is that caminho is seen while the
  // pool is held.
  const struct {
    const char* comando;
    Json args;
    const char* caminho;
    // A plain Json or nullptr becomes a successful result here, so nullptr for salvar_arquivo
    // means success with a JSON null, not a failure.
    Resultado<Json> esperado;
  } casos[] = {
      {"midia_baixar",
       {{"pedidos", {pedido("c1", servidor.endereco("/ok/c1"))}}},
       "/ok/c1",
       Json{{"c1", local("c1", true, false)}}},
      {"salvar_arquivo",
       {{"url", servidor.endereco("/ok/salvo")}, {"local", nullptr}, {"caminho", salvo.string()}},
       "/ok/salvo",
       nullptr},
      {"importar_historico",
       {{"chave", "curta"}, {"url", servidor.endereco("/ok/historico")}, {"eu", "eu"}},
       "/ok/historico",
       erro("Chave do histórico inválida")},
  };
  for (const auto& caso : casos) {
    // Shared with the tasks: one may still be leaving wait() when this case is over.
    auto liberar = std::make_shared<std::latch>(1);
    // There must be at least as many of these tasks as the pool has workers; a worker left free
    // could carry the download and the test would prove nothing.
    for (int i = 0; i < 4; ++i) pool().enviar([liberar] { liberar->wait(); });
    // The call must not block here, because the latch is opened further down by this same thread.
    auto resposta = chamarSemEsperar(caso.comando, caso.args);
    bool chegou = false;
    // Looks every 10 ms for up to 5 s and stops as soon as the path has arrived.
    for (const auto fim = std::chrono::steady_clock::now() + 5s; !chegou && std::chrono::steady_clock::now() < fim;) {
      const auto caminhos = caminhosPedidos();
      chegou = std::ranges::find(caminhos, caso.caminho) != caminhos.end();
      if (!chegou) std::this_thread::sleep_for(10ms);
    }
    // Has to come before resposta.get(): the answer may need one of the held workers, and waiting
    // for it first could hang the test. It runs whether or not the request arrived, so a failed
    // case doesn't block the next one.
    liberar->count_down();
    EXPECT_TRUE(chegou) << caso.comando << ": the download waited for a pool worker";
    EXPECT_EQ(resposta.get(), caso.esperado) << caso.comando;
  }
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "c1.jpg"), "conteudo /ok/c1");
  EXPECT_EQ(lerArquivo(salvo), "conteudo /ok/salvo");
}

// One batch mixes good and bad requests, since a failure must cost only its own part and not the
// whole call. a1 has no address, a2 gets a 404, a3 is cut midway, a4 is refused and a5 is
// redirected.
TEST_F(TransferenciasTest, FailedDownloadsShowAsNullsAndLeaveNoFile) {
  const auto resposta = chamar(
      "midia_baixar", {{"pedidos",
                        {pedido("a1", nullptr), pedido("a2", servidor.endereco("/sumiu"), servidor.endereco("/ok/m")),
                         pedido("a3", servidor.endereco("/cortado")), pedido("a4", "http://127.0.0.1:1/"),
                         pedido("a5", servidor.endereco("/desvio"), nullptr, "video/mp4"),
                         pedido("../a6", servidor.endereco("/ok/a6"))}}});
  ASSERT_TRUE(resposta) << resposta.error();
  // The id with "../" has no key at all, unlike the failed ones, which keep their key with null
  // values. a2 shows that a thumbnail is still fetched when its main file fails.
  EXPECT_EQ(*resposta, (Json{{"a1", local("a1", false, false)},
                             {"a2", local("a2", false, true)},
                             {"a3", local("a3", false, false)},
                             {"a4", local("a4", false, false)},
                             {"a5", local("a5", true, false, "mp4")}}));
  // The body names the final address, which proves the redirect was followed, while the name on
  // disk still comes from the id and the type requested.
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "a5.mp4"), "conteudo /ok/desviado");
  for (const char* nada : {"a2.jpg", "a2.parcial", "a3.jpg", "a3.parcial"})
    EXPECT_FALSE(fs::exists(pastaDaMidia() / nada));
  // The server would have answered this path with 200, so its absence shows that the id was
  // dropped before a request was made.
  for (const auto& caminho : caminhosPedidos()) EXPECT_NE(caminho, "/ok/a6");
}

// A file under its final name counts as complete, while a .parcial left by an interrupted download
// does not: b1 keeps its old content, and b2 is fetched again and its partial file is gone
// afterwards.
TEST_F(TransferenciasTest, AFileOnDiskIsNeverFetchedAgainButAPartialOneIs) {
  teste::escreverArquivo(pastaDaMidia() / "b1.jpg", "velho");
  teste::escreverArquivo(pastaDaMidia() / "b2.parcial", "pela metade");
  const auto resposta =
      chamar("midia_baixar",
             {{"pedidos", {pedido("b1", servidor.endereco("/ok/b1")), pedido("b2", servidor.endereco("/ok/b2"))}}});
  ASSERT_TRUE(resposta) << resposta.error();
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "b1.jpg"), "velho");
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "b2.jpg"), "conteudo /ok/b2");
  EXPECT_FALSE(fs::exists(pastaDaMidia() / "b2.parcial"));
  // Comparing the whole list also rules out a request for b1 whose result was merely thrown away.
  EXPECT_EQ(caminhosPedidos(), std::vector<std::string>{"/ok/b2"});
}

TEST_F(TransferenciasTest, UploadSendsTheCachedFileWithTheCallersHeaders) {
  // The explicit length keeps the NUL byte and the character after it, so the comparison below
  // would notice an upload that stopped at the NUL.
  teste::escreverArquivo(pastaDaMidia() / "c1.png", std::string("\x89PNG\0!", 6));
  teste::escreverArquivo(pastaDaMidia() / "c1.mini.jpg", "mini");
  const auto subir = [&](const char* metodo, bool miniatura, const std::string& url, Json cabecalhos) {
    return chamar("midia_subir", {{"id", "c1"},
                                  {"mime", "image/png"},
                                  {"miniatura", miniatura},
                                  {"url", url},
                                  {"metodo", metodo},
                                  {"cabecalhos", std::move(cabecalhos)}});
  };
  // An empty method falls back to PUT, and the query string must reach the server unchanged.
  EXPECT_EQ(subir("", false, servidor.endereco("/subir?assinatura=x"),
                  {{"Content-Type", "image/png"}, {"x-amz-acl", "private"}}),
            Resultado<Json>(nullptr));
  auto recebido = servidor.pedidos().back();
  EXPECT_EQ(recebido.metodo, "PUT");
  EXPECT_EQ(recebido.caminho, "/subir?assinatura=x");
  EXPECT_EQ(recebido.corpo, std::string("\x89PNG\0!", 6));
  EXPECT_EQ(recebido.cabecalhos.at("content-type"), "image/png");
  EXPECT_EQ(recebido.cabecalhos.at("x-amz-acl"), "private");

  EXPECT_EQ(subir("POST", true, servidor.endereco("/subir"), Json::object()), Resultado<Json>(nullptr));
  recebido = servidor.pedidos().back();
  EXPECT_EQ(recebido.metodo, "POST");
  EXPECT_EQ(recebido.corpo, "mini") << "the thumbnail, whatever the type says";
  // The mime argument serves to find the file and is not sent on its own: with no headers given,
  // no Content-Type goes out.
  EXPECT_FALSE(recebido.cabecalhos.contains("content-type"));

  // A method with a space isn't a valid HTTP token. It is replaced by PUT instead of making the
  // upload fail.
  EXPECT_EQ(subir("P UT", false, servidor.endereco("/subir"), Json::object()), Resultado<Json>(nullptr));
  EXPECT_EQ(servidor.pedidos().back().metodo, "PUT");
}

TEST_F(TransferenciasTest, UploadFailuresHaveTheirTexts) {
  teste::escreverArquivo(pastaDaMidia() / "d1.bin", "x");
  struct Caso {
    const char* id;
    std::string url;
    Json cabecalhos;
    Resultado<Json> esperado;
  };
  // An answer from the server puts its status in the text, such as 403. A refused connection, an
  // unreadable address and headers with a bad name, a line break or a control character all share
  // one text. The last two cases concern the file: d2 isn't on disk, and d/1 is no valid id.
  const Caso casos[] = {
      {"d1", servidor.endereco("/proibido"), Json::object(), erro("O envio do arquivo falhou (403).")},
      {"d1", servidor.endereco("/sumiu"), Json::object(), erro("O envio do arquivo falhou (404).")},
      {"d1", "http://127.0.0.1:1/", Json::object(), erro("Sem conexão para enviar o arquivo.")},
      {"d1", "nao e endereco", Json::object(), erro("Sem conexão para enviar o arquivo.")},
      {"d1", servidor.endereco("/subir"), {{"X Ruim", "1"}}, erro("Sem conexão para enviar o arquivo.")},
      {"d1", servidor.endereco("/subir"), {{"X-Ruim", "1\r\nX-Outro: 2"}}, erro("Sem conexão para enviar o arquivo.")},
      {"d1", servidor.endereco("/subir"), {{"X-Ruim", "a\x01b"}}, erro("Sem conexão para enviar o arquivo.")},
      {"d1", servidor.endereco("/subir"), {{"X-Ruim", "a\x7f"}}, erro("Sem conexão para enviar o arquivo.")},
      {"d2", servidor.endereco("/subir"), Json::object(), erro("O arquivo não está mais neste computador.")},
      {"d/1", servidor.endereco("/subir"), Json::object(), erro("Arquivo inválido")},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(chamar("midia_subir", {{"id", caso.id},
                                     {"mime", "x"},
                                     {"miniatura", false},
                                     {"url", caso.url},
                                     {"metodo", "PUT"},
                                     {"cabecalhos", caso.cabecalhos}}),
              caso.esperado)
        << caso.id << " " << caso.url;
  }
}

TEST_F(TransferenciasTest, NoAccountNoTransfer) {
  // Undoes what SetUp did, leaving the state with no account.
  ASSERT_TRUE(estado.trocarConta(std::nullopt));
  EXPECT_EQ(chamar("midia_baixar", {{"pedidos", {pedido("a1", servidor.endereco("/ok/a1"))}}}),
            erro("Nenhuma conta aberta"));
  // The refusal must come before the network is touched, not after a download that then has
  // nowhere to go.
  EXPECT_TRUE(servidor.pedidos().empty());
}

}  // namespace
}  // namespace dz
