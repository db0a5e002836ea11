// The store through dovuro-ponte, as the page reaches it: answers, argument checks, and a crash in the middle of a
// large ingest.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "base/resultado.hpp"
#include "store/abertura.hpp"
#include "store/banco_de_teste.hpp"
#include "store/conexao.hpp"

namespace dz::teste {
namespace {

const std::string programa = std::string(DZ_BINARIOS) + "/dovuro-ponte";
constexpr const char* segredo = "segredo-do-banco";

// Each test gets its own data folder and its own server process. Members are built top to bottom
// and destroyed in reverse, so the folder exists before the process starts and outlives it.
class PonteDoBanco : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port comes from the first line the process prints. A port of 0 is a fatal failure here,
    // so gtest skips the test body.
    porta = portaDaLinha(ponte->primeiraLinha());
    ASSERT_NE(porta, 0u);
  }
  RespostaHttp chamar(const std::string& nome, const Json& args) {
    return postar(porta, "/" + nome, args.dump(), {{"Authorization", std::string("Bearer ") + segredo}});
  }
  // The status check is not fatal: on any status but 200 the test goes on with a null Json.
  Json ok(const std::string& nome, const Json& args) {
    const auto resposta = chamar(nome, args);
    EXPECT_EQ(resposta.status, 200) << nome << ": " << resposta.corpo;
    return resposta.status == 200 ? Json::parse(resposta.corpo) : Json();
  }

  PastaTemporaria pasta;
  std::unique_ptr<Processo> ponte = std::make_unique<Processo>(
      programa, std::vector<std::string>{}, std::map<std::string, std::string>{{"DOVURO_PONTE_TOKEN", segredo}});
  unsigned porta = 0;
};

TEST_F(PonteDoBanco, AnswersTheStoreCommandsAndRefusesIllTypedArguments) {
  // Error bodies are themselves JSON strings, so they are parsed before being compared.
  EXPECT_EQ(Json::parse(chamar("conversas", Json::object()).corpo), "Banco local ainda não foi aberto");
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "u1"}}), nullptr);
  ok("gravar_conversas", {{"lista", {conversa("c")}}});
  const Json r =
      ok("ingerir", {{"msgs", {mensagem(1, "c", "o")}}, {"eu", "u1"}, {"aberta", nullptr}, {"fonte", "socket"}});
  // The arrays are spelled out because the braces {{"c", 1}} would build the object {"c": 1}
  // instead of a list holding one pair.
  EXPECT_EQ(r["entregar"], Json::array({Json::array({"c", 1})}));
  EXPECT_EQ(ok("total_nao_lidas", Json::object()), 1);
  EXPECT_EQ(ok("conversas", Json::object())[0]["lastLocal"]["content"], "texto 1");
  EXPECT_EQ(ok("status_local", {{"chave", "x"}, {"status", nullptr}}), nullptr);
  EXPECT_EQ(ok("reacoes", {{"id", 1}, {"reacoes", {{"qualquer", "valor"}}}}), "c");

  struct Caso {
    const char* nome;
    Json args;
    const char* texto;
  };
  // Each case has one ill-typed argument, and the expected text names it. A near miss counts too:
  // the string "1" is no integer, and a list holding the number 1 is no list of texts.
  for (const auto& [nome, args, texto] : std::vector<Caso>{
           {"banco_abrir", {{"usuario", 5}}, "Comando \"banco_abrir\": o argumento \"usuario\" deve ser um texto"},
           {"mensagens",
            {{"conversa", "c"}, {"antesDe", "x"}},
            "Comando \"mensagens\": o argumento \"antesDe\" deve ser um número inteiro ou null"},
           {"marcar_saida",
            {{"ids", {1}}, {"quando", "t"}},
            "Comando \"marcar_saida\": o argumento \"ids\" deve ser uma lista de textos"},
           {"apagada",
            {{"conversa", "c"}, {"id", "1"}, {"escopo", "me"}, {"quando", "t"}},
            "Comando \"apagada\": o argumento \"id\" deve ser um número inteiro"},
           {"inserir_local",
            {{"mensagem", "texto"}},
            "Comando \"inserir_local\": o argumento \"mensagem\" deve ser um objeto"},
           {"ingerir",
            {{"msgs", Json::array()}, {"eu", "u1"}, {"fonte", "sync"}, {"aberta", 3}},
            "Comando \"ingerir\": o argumento \"aberta\" deve ser um texto ou null"},
           {"ingerir",
            {{"msgs", Json::array()}, {"eu", "u1"}, {"fonte", "sync"}, {"aberta", nullptr}, {"janela", 3}},
            "Comando \"ingerir\": o argumento \"janela\" deve ser um texto ou null"},
       }) {
    const auto resposta = chamar(nome, args);
    EXPECT_EQ(resposta.status, 400) << nome;
    EXPECT_EQ(Json::parse(resposta.corpo), texto);
  }
}

// One message is committed first, so the count after the crash tells the outcomes apart: 1 if the
// batch was lost, 40001 if it was kept whole.
TEST_F(PonteDoBanco, AKillInTheMiddleOfALargeIngestLeavesAllOrNothing) {
  ok("banco_abrir", {{"usuario", "u1"}});
  ok("gravar_conversas", {{"lista", {conversa("c")}}});
  ok("ingerir", {{"msgs", {mensagem(1, "c", "o")}}, {"eu", "u1"}, {"aberta", nullptr}, {"fonte", "sync"}});

  constexpr int tamanho = 40000;
  Json lote = Json::array();
  // Ids run from 2 to 40001, odd ones in "c" and even ones in "d". At 200 characters each, the
  // contents alone come to 8,000,000 bytes, far above the log growth awaited below.
  for (int i = 2; i < 2 + tamanho; ++i) {
    lote.push_back(mensagem(i, i % 2 ? "c" : "d", "o", {{"content", std::string(200, 'x')}}));
  }
  const std::string corpo = Json{{"msgs", lote}, {"eu", "u1"}, {"aberta", nullptr}, {"fonte", "sync"}}.dump();
  const auto arquivo = pasta.pastaDeDados() / "chat-u1.db";
  const auto wal = arquivo.string() + "-wal";
  // Measured before the request starts, so later growth belongs to the batch. file_size throws if
  // the log does not exist, so the server must still have the database open.
  const auto walAntes = std::filesystem::file_size(wal);
  // The request needs its own thread because this one watches the log. The lambda captures by
  // reference, so corpo must live until the get() below.
  auto pedido = std::async(std::launch::async, [&] {
    return postar(porta, "/ingerir", corpo, {{"Authorization", std::string("Bearer ") + segredo}});
  });
  // Kill once the batch is visibly being written: the log grows while the transaction is still open.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The time limit keeps a stalled ingest from hanging the test; the kill then happens anyway.
  while (std::filesystem::file_size(wal) <= walAntes + 256 * 1024 && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(ponte->terminar(SIGKILL), 128 + SIGKILL);
  const auto resposta = pedido.get();
  EXPECT_EQ(resposta.status, 0) << "the kill came after the batch had finished; the check below proves little";

  // Opened only after the server is dead. SQLite then recovers from the log, ignoring whatever has
  // no commit.
  auto conexao = abrirComAChaveDoCofre(arquivo, "u1");
  ASSERT_TRUE(conexao) << conexao.error();
  auto verificar = [&](const char* sql) {
    auto s = (*conexao)->preparar(sql);
    // A failed prepare, a failed step and an empty result all fail here.
    EXPECT_TRUE(s && s->proxima().value_or(false));
    return s ? s->texto(0) : std::string();
  };
  EXPECT_EQ(verificar("PRAGMA integrity_check"), "ok");
  const std::string mensagens = verificar("SELECT COUNT(*) FROM messages");
  EXPECT_TRUE(mensagens == "1" || mensagens == std::to_string(tamanho + 1)) << mensagens;
  // Holds for both outcomes, since even a complete batch adds no conversation row for "d".
  EXPECT_EQ(verificar("SELECT COUNT(*) FROM conversations"), "1");
}

}  // namespace
}  // namespace dz::teste
