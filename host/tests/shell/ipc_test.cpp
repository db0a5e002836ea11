// The ipc:// handler itself, fed requests as the web view hands them over.
#include "shell/ipc.hpp"

#include <gtest/gtest.h>

#include "apoio/plataforma_de_teste.hpp"

namespace dz::shell {
namespace {

class IpcTest : public ::testing::Test {
 protected:
  std::vector<Comando> comandos() {
    return {
        {"contar", {}, Modo::sincrono, [this](Contexto&, const Chamada&) -> Resultado<Json> { return ++execucoes; }}};
  }
  std::optional<Resposta> atender(std::string metodo, std::map<std::string, std::string> cabecalhos) {
    std::optional<Resposta> resposta;
    atenderIpc(despachante, pool, {std::move(metodo), "/contar", std::move(cabecalhos), [] { return "{}"; }},
               [&](Resposta r) { resposta = std::move(r); });
    return resposta;
  }

  int execucoes = 0;
  Estado estado;
  teste::PlataformaDeTeste plataforma;
  PoolDeTarefas pool{1};
  Despachante despachante{{estado, plataforma}, comandos(), pool, [](std::function<void()> t) { t(); }};
};

TEST_F(IpcTest, RunsCommandsForThePageOnlyAndRefusesEveryOtherOrigin) {
  // WebKit runs the handler for a foreign page's fetch too; only the handler's own check keeps the command from
  // running.
  const std::vector<std::map<std::string, std::string>> estranhos{
      {},
      {{"origin", "https://mal.example"}},
      {{"origin", "null"}},
      {{"origin", "app://localhost.mal.example"}},
      {{"origin", "APP://LOCALHOST"}},
  };
  for (const auto& cabecalhos : estranhos) {
    const auto resposta = atender("POST", cabecalhos);
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, 403);
    EXPECT_EQ(Json::parse(resposta->corpo), "Origem não permitida");
  }
  EXPECT_EQ(execucoes, 0);

  EXPECT_EQ(atender("GET", {{"origin", "app://localhost"}})->status, 405);
  EXPECT_EQ(execucoes, 0);

  const auto aceita = atender("POST", {{"origin", "app://localhost"}});
  ASSERT_TRUE(aceita);
  EXPECT_EQ(aceita->status, 200);
  EXPECT_EQ(aceita->corpo, "1");
  EXPECT_EQ(execucoes, 1);
}

}  // namespace
}  // namespace dz::shell
