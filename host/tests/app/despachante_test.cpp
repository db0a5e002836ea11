/*
 * Checks the dispatcher from call to answer, first with a small table of made-up commands, then
 * with the application's own table. A sync answer must reach the callback before `despachar`
 * returns. An async one is worked out on a pool thread, queued through `agendar`, and delivered
 * when the test drains the loop. The desktop tests at the end use a loop that runs tasks at once
 * and read the effects from the recording platform.
 */
#include "base/despachante.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/plataforma_de_teste.hpp"
#include "app/tabela_de_comandos.hpp"

namespace dz {
namespace {

using teste::PlataformaDeTeste;

// Stands in for the GLib main loop: answers queued by workers run when the test drains them.
class LacoDeTeste {
 public:
  // Called from pool workers while the test thread may be waiting in `rodarAte`, so the queue is
  // touched under the mutex.
  void agendar(std::function<void()> tarefa) {
    std::lock_guard trava(mutex_);
    fila_.push_back(std::move(tarefa));
    chegou_.notify_all();
  }
  /// Runs queued tasks until `quantas` have run in total.
  void rodarAte(size_t quantas) {
    // The count runs over the object's whole life: after `rodarAte(8)`, a second `rodarAte(8)`
    // returns at once and `rodarAte(9)` waits for one more task.
    while (rodadas_ < quantas) {
      std::unique_lock trava(mutex_);
      // The ten-second limit turns a lost answer into a failure instead of a hang. A failed ASSERT
      // leaves this function only, so the calling test goes on to its own checks.
      ASSERT_TRUE(chegou_.wait_for(trava, std::chrono::seconds(10), [this] { return !fila_.empty(); }));
      auto tarefa = std::move(fila_.front());
      fila_.erase(fila_.begin());
      // Unlocked before the task runs, so workers can keep queueing and the task itself may call
      // `agendar`; the mutex is not recursive.
      trava.unlock();
      tarefa();
      ++rodadas_;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable chegou_;
  std::vector<std::function<void()>> fila_;
  size_t rodadas_ = 0;
};

class DespachanteTest : public ::testing::Test {
 protected:
  std::vector<Comando> comandos() {
    using namespace tipos;
    return {
        {"eco",
         {{"texto", texto}, {"talvez", inteiroOuNulo}},
         Modo::sincrono,
         [this](Contexto&, const Chamada& c) -> Resultado<Json> {
           // A plain int is enough because this sync command runs on the calling thread;
           // `iniciadas` is atomic because pool workers raise it.
           ++execucoes;
           return c.args;
         }},
        {"recusa", {}, Modo::sincrono, [](Contexto&, const Chamada&) -> Resultado<Json> { return falha("Não deu"); }},
        {"explode",
         {},
         Modo::sincrono,
         [](Contexto&, const Chamada&) -> Resultado<Json> { throw std::runtime_error("quebrou"); }},
        // A system's error text in a Latin-1 locale, passed on as it came.
        {"latino",
         {},
         Modo::sincrono,
         [](Contexto&, const Chamada&) -> Resultado<Json> { return falha("Arquivo n\xe3o encontrado"); }},
        {"explode_latino",
         {},
         Modo::sincrono,
         [](Contexto&, const Chamada&) -> Resultado<Json> { throw std::runtime_error("n\xe3o h\xe1 espa\xe7o"); }},
        {"demorado",
         {{"ms", inteiro}},
         Modo::assincrono,
         [this](Contexto&, const Chamada& c) -> Resultado<Json> {
           // Counted before the sleep, so the total covers tasks that have started, finished or
           // not.
           ++iniciadas;
           std::this_thread::sleep_for(std::chrono::milliseconds(c.args["ms"].get<int>()));
           return c.args["ms"];
         }},
        {"bruto",
         {},
         Modo::sincrono,
         [](Contexto&, const Chamada& c) -> Resultado<Json> {
           return Json{{"tamanho", c.corpo.size()}, {"id", c.cabecalhos.at("x-id")}};
         },
         /*corpoBruto=*/true},
    };
  }

  // For sync commands only: the callback writes to a local by reference, and that local is gone by
  // the time an async answer would be drained. Without an answer the test is marked failed and
  // gets status 0, which matches no expected status.
  Resposta chamar(std::string_view nome, std::string corpo, std::map<std::string, std::string> cabecalhos = {}) {
    std::optional<Resposta> obtida;
    despachante.despachar(nome, std::move(corpo), std::move(cabecalhos), [&](Resposta r) { obtida = std::move(r); });
    if (!obtida) ADD_FAILURE() << "sync command did not answer at once";
    return obtida.value_or(Resposta{0, ""});
  }

  int execucoes = 0;
  std::atomic<int> iniciadas = 0;
  Estado estado;
  PlataformaDeTeste plataforma;
  PoolDeTarefas pool{4};
  LacoDeTeste laco;
  // Declared last because its initialiser uses the state, platform, pool and loop above, and
  // members are built in declaration order.
  Despachante despachante{Contexto{estado, plataforma}, comandos(), pool,
                          [this](std::function<void()> t) { laco.agendar(std::move(t)); }};
};

TEST_F(DespachanteTest, AnswersValuesErrorsAndRefusalsAsJson) {
  struct Caso {
    const char* nome;
    std::string corpo;
    int status;
    Json corpoEsperado;
  };
  // The nesting cases sit on both sides of the limit: 256 lists alone still parse and are refused
  // for not being an object, while the same 256 inside an object make 257 levels and fail in the
  // parser. 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer.
  const std::vector<Caso> casos{
      {"eco", R"({"texto":"oi","extra":1})", 200, Json{{"texto", "oi"}, {"extra", 1}}},
      {"eco", R"({"texto":"oi","talvez":null})", 200, Json{{"texto", "oi"}, {"talvez", nullptr}}},
      {"recusa", "", 400, "Não deu"},
      {"explode", "{}", 400, "Comando \"explode\": falha interna (quebrou)"},
      {"sumido", "{}", 404, "Comando desconhecido: \"sumido\""},
      {"eco", "{}", 400, "Comando \"eco\": falta o argumento \"texto\""},
      {"eco", R"({"texto":3})", 400, "Comando \"eco\": o argumento \"texto\" deve ser um texto"},
      {"eco", R"({"texto":"a","talvez":1.5})", 400,
       "Comando \"eco\": o argumento \"talvez\" deve ser um número inteiro ou null"},
      {"eco", R"({"texto":"a","talvez":18446744073709551615})", 400,
       "Comando \"eco\": o argumento \"talvez\" deve ser um número inteiro ou null"},
      {"eco", "[1]", 400, "Comando \"eco\": os argumentos devem ser um objeto JSON"},
      {"eco", "{", 400, "Comando \"eco\": argumentos ilegíveis (JSON inválido)"},
      {"eco", R"({"texto":"a","texto":"b"})", 400, "Comando \"eco\": argumentos ilegíveis (chave repetida \"texto\")"},
      {"eco", std::string(256, '[') + std::string(256, ']'), 400,
       "Comando \"eco\": os argumentos devem ser um objeto JSON"},
      {"eco", "{\"texto\":" + std::string(256, '[') + std::string(256, ']') + "}", 400,
       "Comando \"eco\": argumentos ilegíveis (JSON aninhado demais (mais de 256 níveis))"},
      // Bytes that are not UTF-8 become U+FFFD, so the answer stays JSON with its status.
      {"latino", "{}", 400, "Arquivo n\uFFFDo encontrado"},
      {"explode_latino", "{}", 400, "Comando \"explode_latino\": falha interna (n\uFFFDo h\uFFFD espa\uFFFDo)"},
      {"sum\xffido", "{}", 404, "Comando desconhecido: \"sum\uFFFDido\""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.nome) + " " + caso.corpo);
    const auto resposta = chamar(caso.nome, caso.corpo);
    EXPECT_EQ(resposta.status, caso.status);
    // Parsing throws on a body that is not JSON in valid UTF-8, so this line also checks the
    // replacement of the Latin-1 bytes.
    EXPECT_EQ(Json::parse(resposta.corpo), caso.corpoEsperado);
  }
}

TEST_F(DespachanteTest, RefusesBadArgumentsBeforeAnyCommandCodeRuns) {
  chamar("eco", "{}");
  chamar("eco", R"({"texto":false})");
  EXPECT_EQ(execucoes, 0);
  chamar("eco", R"({"texto":"ok"})");
  // The valid call proves that the counter works, so the zero above means the handler was not
  // reached.
  EXPECT_EQ(execucoes, 1);
}

TEST_F(DespachanteTest, HandsRawBodiesAndHeadersToRawCommands) {
  // The length is given because the text starts with a zero byte, where the constructor without a
  // length would stop and leave an empty string.
  std::string binario("\0\xff{not json", 11);
  const auto resposta = chamar("bruto", binario, {{"x-id", "m1"}});
  EXPECT_EQ(resposta.status, 200);
  EXPECT_EQ(Json::parse(resposta.corpo), (Json{{"tamanho", 11}, {"id", "m1"}}));
}

TEST_F(DespachanteTest, AsyncAnswersArriveOnTheLoopEachMatchingItsCall) {
  std::map<int, Resposta> respostas;
  // The delays must differ, since they are the map's keys. Their mixed order on four workers makes
  // answers finish in another order than the calls.
  const std::vector<int> atrasos{60, 5, 40, 0, 25, 10, 50, 15};
  for (int ms : atrasos)
    despachante.despachar("demorado", Json{{"ms", ms}}.dump(), {}, [&respostas, ms](Resposta r) { respostas[ms] = r; });
  EXPECT_TRUE(respostas.empty()) << "async answers must wait for the main loop";
  laco.rodarAte(atrasos.size());
  ASSERT_EQ(respostas.size(), atrasos.size());
  for (const auto& [ms, resposta] : respostas) {
    EXPECT_EQ(resposta.status, 200);
    EXPECT_EQ(resposta.corpo, std::to_string(ms));
  }
}

TEST_F(DespachanteTest, OnceClosedItHandsNoAnswerBackAndTheQueueIsDropped) {
  std::vector<Resposta> respostas;
  for (int i = 0; i < 8; ++i)
    despachante.despachar("demorado", R"({"ms":300})", {}, [&](Resposta r) { respostas.push_back(r); });
  // Long enough for the four workers to take a task each, and far short of the 300 ms a task
  // lasts, so the closing below meets running and queued tasks together.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The dispatcher closes before the pool, so tasks still sleeping finish when it no longer hands
  // answers back.
  despachante.encerrar();
  pool.encerrar();
  // An upper bound, not an exact count: on a slow machine fewer than four may have started.
  EXPECT_LE(iniciadas.load(), 4) << "queued tasks must not start once the pool is closing";
  // Gives `rodarAte` something to run. The queue is first in, first out, so an answer queued
  // earlier would run in its place and show up in `respostas`.
  laco.agendar([] {});
  laco.rodarAte(1);
  EXPECT_TRUE(respostas.empty()) << "the tasks that ran must not answer into a main loop that is gone";
  // Even a sync command goes unanswered now; `chamar` would report that as a failure, hence the
  // direct call.
  despachante.despachar("eco", R"({"texto":"a"})", {}, [&](Resposta r) { respostas.push_back(r); });
  EXPECT_TRUE(respostas.empty());
}

TEST(TabelaDeComandos, HasEveryCommandOnceWithItsMode) {
  const std::set<std::string> assincronos{"importar_historico", "salvar_arquivo", "salvar_em_downloads",
                                          "abrir_arquivo",      "midia_preparar", "midia_baixar",
                                          "midia_subir"};
  std::set<std::string> nomes;
  for (const auto& comando : tabelaDeComandos()) {
    const std::string nome(comando.nome);
    EXPECT_TRUE(nomes.insert(nome).second) << nome << " twice";
    // Compares both ways: an async command absent from the list fails, and so does a listed one
    // that is sync.
    EXPECT_EQ(comando.modo == Modo::assincrono, assincronos.contains(nome)) << nome;
    EXPECT_EQ(comando.corpoBruto, nome == "midia_receber") << nome;
  }
  // 47, `conversas_por_id`, which spares the list a whole reread for one changed row, and the search over the whole
  // history with the page it opens on.
  EXPECT_EQ(nomes.size(), 50u);
  // Checked by name because the total alone would not notice one command swapped for another.
  for (const char* nome : {"conversas_por_id", "buscar_mensagens", "mensagens_ao_redor"})
    EXPECT_TRUE(nomes.contains(nome)) << nome;
}

class DesktopPelaPonte : public ::testing::Test {
 protected:
  Resposta chamar(std::string_view nome, const Json& args) {
    std::optional<Resposta> resposta;
    despachante.despachar(nome, args.dump(), {}, [&](Resposta r) { resposta = r; });
    return resposta.value_or(Resposta{0, ""});
  }
  // Comes first so that XDG_DATA_HOME already points into the temporary folder when the state is
  // built, and is removed only after the other members are gone.
  teste::PastaTemporaria pasta;
  Estado estado;
  PlataformaDeTeste plataforma;
  PoolDeTarefas pool{1};
  Despachante despachante{{estado, plataforma}, tabelaDeComandos(), pool, [](std::function<void()> t) { t(); }};
};

TEST_F(DesktopPelaPonte, SairDoAppAsksThePlatformToExitWithZero) {
  const auto resposta = chamar("sair_do_app", Json::object());
  EXPECT_EQ(resposta.status, 200);
  EXPECT_EQ(resposta.corpo, "null");
  // An empty optional is not equal to 0, so this also proves that the exit was asked for.
  EXPECT_EQ(plataforma.saida, 0);
}

TEST_F(DesktopPelaPonte, SavingPreferencesShowsOrHidesTheTrayIconAfterTheFile) {
  EXPECT_EQ(chamar("gravar_preferencias", {{"prefs", {{"iconeBandeja", false}}}}).status, 200);
  EXPECT_EQ(plataforma.iconeVisivel, false);
  // Only `iconeBandeja` was sent; in a fresh folder the other two preferences read back as true.
  EXPECT_EQ(Json::parse(chamar("preferencias", Json::object()).corpo),
            (Json{{"abrirEscondido", true}, {"fecharEsconde", true}, {"iconeBandeja", false}}));
  // Three booleans in braces become a JSON list, not an object, so this checks that `prefs` is
  // accepted in that form too.
  EXPECT_EQ(chamar("gravar_preferencias", {{"prefs", {true, true, true}}}).status, 200);
  EXPECT_EQ(plataforma.iconeVisivel, true);

  // Clears the true left by the previous save; otherwise the last check could not tell a refused
  // call from an old value.
  plataforma.iconeVisivel.reset();
  const auto recusada = chamar("gravar_preferencias", {{"prefs", {{"iconeBandeja", "não"}}}});
  EXPECT_EQ(recusada.status, 400) << "an invalid argument is refused by the bridge";
  EXPECT_FALSE(plataforma.iconeVisivel);
}

TEST_F(DesktopPelaPonte, TheBadgeCommandSetsCountAndTooltip) {
  EXPECT_EQ(chamar("selo", {{"total", 12}}).status, 200);
  EXPECT_EQ(plataforma.naoLidas, 12);
  EXPECT_EQ(plataforma.dica, "Dovuro Zezirezov · 12 conversas não lidas");
  EXPECT_EQ(chamar("selo", {{"total", 0}}).status, 200);
  EXPECT_EQ(plataforma.dica, "Dovuro Zezirezov");
}

}  // namespace
}  // namespace dz
