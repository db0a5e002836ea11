/*
 * Checks how a call from the page is admitted, run and answered, using an in-process dispatcher
 * instead of a real web view. The key sent with a message is first turned into an origin by
 * origemDoChamador, and atenderChamadaDaPagina then decides from that origin whether the command
 * may run. An echo command counts its runs, so a refusal is proved by the counter as well as by
 * the status. The last test covers jsonEmAscii, which rewrites JSON text in pure ASCII without
 * changing its value.
 */
#include "shell/chamada_da_pagina.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "apoio/plataforma_de_teste.hpp"
#include "shell/chave_da_ponte.hpp"

namespace dz::shell {
namespace {

// Both commands share one handler that returns its arguments and counts the run. They are
// synchronous and the dispatcher's last argument runs a task on the spot, so the tests can read
// the reply as soon as the call returns.
class ChamadaDaPaginaTest : public ::testing::Test {
 protected:
  std::vector<Comando> comandos() {
    // The handler keeps a pointer to the fixture for its counter, so the dispatcher holding it
    // must not outlive the fixture.
    const auto eco = [this](Contexto&, const Chamada& c) -> Resultado<Json> {
      ++execucoes;
      return c.args;
    };
    return {{"eco", {}, Modo::sincrono, eco}, {"shell/eco", {}, Modo::sincrono, eco}};
  }

  int execucoes = 0;
  Estado estado;
  teste::PlataformaDeTeste plataforma;
  PoolDeTarefas pool{1};
  // Built from estado, plataforma and pool, so it has to stay declared after them: members are
  // initialized in declaration order and destroyed in reverse.
  Despachante despachante{Contexto{estado, plataforma}, comandos(), pool, [](std::function<void()> t) { t(); }};
};

TEST_F(ChamadaDaPaginaTest, RunsTheAppsOwnCallsAndRefusesEveryOtherOriginBeforeRunning) {
  struct Caso {
    const char* origem;
    const char* caminho;
    int status;
    Json corpo;
  };
  const std::vector<Caso> casos{
      {"app://localhost", "eco", 200, Json{{"a", 1}}},
      {"app://localhost", "/shell/eco", 200, Json{{"a", 1}}},
      {"app://localhost", "//eco", 200, Json{{"a", 1}}},
      {"app://localhost", "nada", 404, "Comando desconhecido: \"nada\""},
      {"", "eco", 403, "Origem não permitida"},
      {"https://exemplo.com.br", "eco", 403, "Origem não permitida"},
      {"app://localhost.exemplo.com.br", "shell/eco", 403, "Origem não permitida"},
      {"null", "eco", 403, "Origem não permitida"},
  };
  for (const auto& caso : casos) {
    // The counter runs on across the cases, so each one looks at the difference.
    const int antes = execucoes;
    int respostas = 0;
    std::optional<Resposta> obtida;
    atenderChamadaDaPagina(despachante, caso.origem, caso.caminho, R"({"a":1})", {}, [&](Resposta r) {
      ++respostas;
      obtida = std::move(r);
    });
    // Exactly one reply is required, and the check is fatal because the lines below dereference
    // obtida.
    ASSERT_EQ(respostas, 1) << caso.origem << " " << caso.caminho;
    EXPECT_EQ(obtida->status, caso.status) << caso.origem << " " << caso.caminho;
    EXPECT_EQ(Json::parse(obtida->corpo), caso.corpo) << caso.origem << " " << caso.caminho;
    EXPECT_EQ(execucoes - antes, caso.status == 200 ? 1 : 0) << caso.origem << " " << caso.caminho;
  }
}

TEST(ChaveDaPonte, IsNewAndUnguessableForEachView) {
  const auto uma = novaChaveDaPonte();
  // 64 lowercase hex digits stand for 32 bytes. That alphabet also lets scriptDaChave put the key
  // between quotes without escaping.
  EXPECT_EQ(uma.size(), 64u);
  EXPECT_EQ(uma.find_first_not_of("0123456789abcdef"), std::string::npos) << uma;
  EXPECT_NE(uma, novaChaveDaPonte());
  // With only a value given, defineProperty makes the property read-only, non-configurable and
  // non-enumerable, so later page scripts cannot replace the key.
  EXPECT_EQ(scriptDaChave(uma), "Object.defineProperty(window, \"__chaveDaPonte\", {value: \"" + uma + "\"});");
}

// The view's origin is returned only for an exact match. Anything else becomes "null", an origin
// that atenderChamadaDaPagina answers with 403.
TEST(ChaveDaPonte, OnlyTheViewsKeySpeaksForTheViewsOriginAndAnyOtherCallIsAForeignOne) {
  const std::string chave(64, 'a');
  struct Caso {
    std::string recebida;
    std::string daVisao;
    const char* origem;
  };
  const std::vector<Caso> casos{
      {chave, chave, "app://localhost"},
      {"", chave, "null"},                          // a frame that was never given the key
      {chave.substr(0, 63), chave, "null"},         // a prefix of it
      {chave + "a", chave, "null"},                 // one digit more
      {std::string(63, 'a') + "b", chave, "null"},  // one digit wrong, the last
      {"b" + std::string(63, 'a'), chave, "null"},  // one digit wrong, the first
      {"", "", "null"},                             // a view that has no key answers no one
  };
  for (const auto& caso : casos)
    EXPECT_EQ(origemDoChamador("app://localhost", caso.recebida, caso.daVisao), caso.origem) << caso.recebida;
}

TEST_F(ChamadaDaPaginaTest, AMessageWithoutTheTopFramesKeyRunsNothing) {
  const std::string chave = novaChaveDaPonte();
  // The third key is well formed but newly made, so it shows that the value is compared and not
  // just the format. Naming std::pair in the first entry fixes the element type for the other two.
  for (const auto& [recebida, status] : {std::pair{chave, 200}, {std::string(), 403}, {novaChaveDaPonte(), 403}}) {
    std::optional<Resposta> obtida;
    const int antes = execucoes;
    atenderChamadaDaPagina(despachante, origemDoChamador("app://localhost", recebida, chave), "eco", "{}", {},
                           [&](Resposta r) { obtida = std::move(r); });
    ASSERT_TRUE(obtida);
    EXPECT_EQ(obtida->status, status);
    EXPECT_EQ(execucoes - antes, status == 200 ? 1 : 0);
  }
}

TEST(JsonEmAscii, EscapesEveryCharacterBeyondAsciiAndKeepsTheValue) {
  struct Caso {
    std::string entrada;
    std::string esperada;
  };
  const std::vector<Caso> casos{
      {R"({"a":[1,"x"]})", R"({"a":[1,"x"]})"}, {"\"ação\"", R"("a\u00e7\u00e3o")"},
      {"\"— €\"", R"("\u2014 \u20ac")"},        {"\"😀\"", R"("\ud83d\ude00")"},
      {"\"a\xff\xc3\"", R"("a\ufffd\ufffd")"},  {"\"\xe2\x82\"", R"("\ufffd\ufffd")"},
      {"\"\xc0\xaf\"", R"("\ufffd\ufffd")"},
  };
  for (const auto& caso : casos) EXPECT_EQ(jsonEmAscii(caso.entrada), caso.esperada) << caso.entrada;
  const std::string texto = R"({"nome":"Conversa nº 1 — ção 😀","n":[1.5,null]})";
  // Comparing parsed values shows that the escapes changed only the spelling, in keys and strings
  // alike.
  EXPECT_EQ(Json::parse(jsonEmAscii(texto)), Json::parse(texto));
}

}  // namespace
}  // namespace dz::shell
