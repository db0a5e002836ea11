// The search over the whole history and the page it opens on: what the index finds, how it pages, and that every
// write that changes what is searchable keeps it in step, an existing store's backlog included.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "store/banco_de_teste.hpp"
#include "store/consultas.hpp"
#include "store/indice_de_busca.hpp"
#include "store/intersecao.hpp"
#include "store/sql_das_consultas.hpp"

namespace dz::teste {
namespace {

class Busca : public BancoComDuasConversas {
 protected:
  std::vector<std::int64_t> buscar(const std::string& termo, Json filtro = Json::object()) {
    // `filtro` is taken by value, so adding the term leaves the caller's object alone. It carries
    // the optional conversa, antesDe and limite.
    filtro["termo"] = termo;
    return ids(ok("buscar_mensagens", filtro));
  }
  static std::vector<std::int64_t> ids(const Json& lista) {
    std::vector<std::int64_t> saida;
    // A record without an id shows up as -1 instead of throwing, so an unsent row that slipped
    // into an answer is visible in the comparison.
    for (const auto& m : lista) saida.push_back(m.value("id", std::int64_t{-1}));
    return saida;
  }
  static Json texto(std::int64_t id, const std::string& conversa, const std::string& conteudo, Json extra = {}) {
    Json m = mensagem(id, conversa, "o", {{"content", conteudo}});
    // The default `{}` makes a JSON null, not an empty object, and update() throws on null; hence
    // the check.
    if (extra.is_object()) m.update(extra);
    return m;
  }
  // Messages 1..n of conversation c, each holding `conteudo`, through SQL for speed (the triggers index them too).
  void muitas(int n, const std::string& conteudo) {
    // The recursive query counts from 1 to n, and each text ends in its number, such as "pagina
    // 149", so one row can be singled out. `conteudo` goes into the SQL as it is and must not hold
    // a single quote. The zero-padded dates sort as text in the same order as the ids.
    sql("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(n) +
        ") INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) "
        "SELECT 'k' || i, i, 'c', 'o', 'TEXT', '" +
        conteudo + " ' || i, printf('%08d', i), printf('%08d', i), json_object('key', 'k' || i, 'id', i) FROM s");
  }
};

// One set of messages serves all the terms below. Messages 9 and 10 hold "São" but are a sticker
// and a system message, so they must stay out; 6 has no text and can be found just by its file
// name.
TEST_F(Busca, FindsTheTermAnywhereWhateverItsAccentsAndCapitals) {
  ingerir({texto(1, "c", "SÃO PAULO é grande"), texto(2, "d", "são joão"), texto(3, "c", "Ação rápida"),
           texto(4, "c", "veja https://www.exemplo.com.br/x"), texto(5, "c", "inconstitucionalissimamente"),
           mensagem(6, "c", "o",
                    {{"type", "DOCUMENT"},
                     {"content", nullptr},
                     {"attachments", {{{"id", "a"}, {"fileName", "Relatório-Anual.pdf"}}}}}),
           texto(7, "c", "sao paulo sem acento"), texto(8, "c", R"(com "aspas" e * estrela OR NEAR content: texto)"),
           texto(9, "c", "São", {{"type", "STICKER"}}), texto(10, "c", "São", {{"type", "SYSTEM"}}),
           texto(11, "c", "legenda da foto de São Luís", {{"type", "IMAGE"}}),
           texto(12, "c", "ÁUDIO transcrito", {{"type", "AUDIO"}}),
           mensagem(13, "c", "o",
                    {{"type", "DOCUMENT"},
                     {"content", "proposta"},
                     {"attachments", {{{"id", "b"}, {"fileName", "contrato.odt"}}}}})});
  struct Caso {
    std::string termo;
    std::vector<std::int64_t> ids;
  };
  // Ids are expected newest first. Terms full of FTS5 syntax are matched as literal text: the one
  // with OR between quotes finds nothing although "sao" alone has four hits, while "* estrela OR
  // NEAR" finds message 8, which holds exactly those characters. "contrato" and "proposta" both
  // lead to 13, by file name and by text.
  for (const auto& [termo, esperados] : std::vector<Caso>{
           {"sao", {11, 7, 2, 1}},
           {"SÃO", {11, 7, 2, 1}},
           {"São Paulo", {7, 1}},
           {"  sao paulo  ", {7, 1}},
           {"acao", {3}},
           {"AÇÃO", {3}},
           {"exemplo.com", {4}},
           {"www.exemplo", {4}},
           {"titucional", {5}},
           {"relatorio", {6}},
           {"anual.PDF", {6}},
           {"contrato", {13}},
           {"proposta", {13}},
           {"audio", {12}},
           {R"("aspas")", {8}},
           {R"(aspas" OR "sao)", {}},
           {"* estrela OR NEAR", {8}},
           {"content: texto", {8}},
           {"OR", {}},
           {"NEAR(aspas estrela)", {}},
           {"nada disso", {}},
       }) {
    EXPECT_EQ(buscar(termo), esperados) << termo;
  }
}

TEST_F(Busca, OddDocumentRecordsAreStoredAndFoundByWhatTheyHold) {
  // The attachments mix a string, a number, a null and a numeric file name with one good entry.
  // The bad ones must be passed over without failing the insert or hiding "Pauta.txt".
  ingerir({mensagem(1, "c", "o",
                    {{"type", "DOCUMENT"},
                     {"content", "ata"},
                     {"attachments", {"texto solto", 3, nullptr, {{"fileName", 5}}, {{"fileName", "Pauta.txt"}}}}}),
           mensagem(2, "c", "o", {{"type", "DOCUMENT"}, {"content", "sem anexos"}, {"attachments", "pauta"}}),
           mensagem(3, "c", "o", {{"type", "DOCUMENT"}, {"content", nullptr}})});
  // Message 2 has the bare string "pauta" where a list belongs, so it is stored and found by its
  // text but not by that word.
  EXPECT_EQ(buscar("pauta"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(buscar("anexos"), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(buscar("solto"), (std::vector<std::int64_t>{})) << "only an attachment's file name counts";
  // Goes in through SQL because the record is not JSON at all. The indexing trigger runs on this
  // insert too, so a JSON error inside it would make the statement fail.
  sql("INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) "
      "VALUES ('ilegivel', 4, 'c', 'o', 'DOCUMENT', 'registro ilegível', 't', 't', 'não é JSON')");
  EXPECT_EQ(buscar("ilegivel").size(), 1u) << "found by its text, though its record reads as an empty object";
}

TEST_F(Busca, ATermUnderThreeCharactersFindsNothing) {
  ingerir({texto(1, "c", "ab ãé xy"), texto(2, "c", "abc")});
  // Length is counted after trimming and in characters, not bytes: "  ab  " comes down to two, and
  // "ãé" is two characters in four bytes. Both terms occur in message 1, so an empty answer shows
  // the limit at work and not a missing text.
  for (const std::string termo : {"", "a", "ab", "  ab  ", "ãé", "\t\n"})
    EXPECT_EQ(buscar(termo), (std::vector<std::int64_t>{})) << termo;
  EXPECT_EQ(buscar(" abc "), (std::vector<std::int64_t>{2}));
}

TEST_F(Busca, AnswersTheRecordsMensagensAnswersNewestFirst) {
  ingerir({texto(1, "c", "procura"), texto(2, "c", "procura")});
  // The scope "x" is not "me": message 2 stays in the conversation's page as a deleted entry but
  // leaves the search. That is why message 3 sits at index 2 below.
  ok("apagada", {{"conversa", "c"}, {"id", 2}, {"escopo", "x"}, {"quando", "t"}});
  ingerir({texto(3, "c", "procura", {{"isFavorite", true}})});
  const Json pagina = ok("mensagens", {{"conversa", "c"}, {"antesDe", nullptr}, {"limite", nullptr}});
  const Json achadas = ok("buscar_mensagens", {{"termo", "procura"}});
  ASSERT_EQ(ids(achadas), (std::vector<std::int64_t>{3, 1}));
  // Whole records are compared, so a field present in one answer and missing or different in the
  // other fails. The page runs oldest first and the search newest first, hence the crossed
  // indexes.
  EXPECT_EQ(achadas[0], pagina[2]);
  EXPECT_EQ(achadas[1], pagina[0]);
}

TEST_F(Busca, DeletedHiddenAndReplacedTextsNoLongerMatch) {
  // Each message takes a different way out: 1 is edited, 2 is deleted by the server, 3 is hidden
  // on this side, and 4 gets only a reaction and must remain.
  ingerir({texto(1, "c", "primeira versão"), texto(2, "c", "apagar isto"), texto(3, "c", "esconder isto"),
           texto(4, "c", "reagir isto")});
  // updatedAt is later than the date mensagem() gives, so this copy counts as the newer one and
  // replaces the first text.
  ingerir({texto(1, "c", "segunda redação", {{"editedAt", "e"}, {"updatedAt", "2026-02-01T00:00:00Z"}})});
  ingerir({texto(2, "c", "apagar isto", {{"deletedAt", "2026-02-01T00:00:00Z"}})});
  ok("apagada", {{"conversa", "c"}, {"id", 3}, {"escopo", "me"}, {"quando", "t"}});
  ok("reacoes", {{"id", 4}, {"reacoes", Json::array({{{"reaction", "👍"}, {"count", 1}}})}});
  EXPECT_EQ(buscar("primeira"), (std::vector<std::int64_t>{})) << "an edited message loses its old text";
  EXPECT_EQ(buscar("redacao"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(buscar("apagar"), (std::vector<std::int64_t>{}));
  EXPECT_EQ(buscar("esconder"), (std::vector<std::int64_t>{}));
  EXPECT_EQ(buscar("isto"), (std::vector<std::int64_t>{4})) << "a reaction leaves the text found";
  // The newer copy carries the text again and rewrites the row, so the index must go by the stored
  // hidden flag and not by the incoming record.
  ingerir({texto(3, "c", "esconder isto", {{"updatedAt", "2026-03-01T00:00:00Z"}})});
  EXPECT_EQ(buscar("esconder"), (std::vector<std::int64_t>{})) << "a later server copy keeps it hidden";

  ok("apagada", {{"conversa", "c"}, {"id", 4}, {"escopo", "everyone"}, {"quando", "2026-04-01"}});
  EXPECT_EQ(buscar("isto"), (std::vector<std::int64_t>{}));
}

TEST_F(Busca, PagesBackByServerIdWithinItsLimits) {
  // With 150 matches, more than the largest page, both the default and the upper limit can be
  // seen.
  muitas(150, "pagina");
  struct Caso {
    Json limite;
    std::size_t tamanho;
  };
  // Null means 50, and other values are pulled into 1 to 100: 0 and -3 give one row, 101 gives
  // 100. For 100 rows the last id is 150 - 100 + 1 = 51, so the page has no gaps.
  for (const auto& [limite, tamanho] :
       std::vector<Caso>{{nullptr, 50}, {0, 1}, {-3, 1}, {1, 1}, {100, 100}, {101, 100}, {100000, 100}}) {
    const auto achados = buscar("pagina", {{"limite", limite}});
    ASSERT_EQ(achados.size(), tamanho) << limite;
    EXPECT_EQ(achados.front(), 150);
    EXPECT_EQ(achados.back(), 150 - static_cast<std::int64_t>(tamanho) + 1);
  }
  // antesDe is exclusive: 60 rows before 101 are 100 down to 41. Passing the last id of one page
  // as the next antesDe neither repeats nor skips a message.
  const auto depois = buscar("pagina", {{"antesDe", 101}, {"limite", 60}});
  ASSERT_EQ(depois.size(), 60u);
  EXPECT_EQ(depois.front(), 100);
  EXPECT_EQ(depois.back(), 41);
  EXPECT_EQ(buscar("pagina", {{"antesDe", 3}}), (std::vector<std::int64_t>{2, 1}));
  // No id lies before 1, so the end of the history is an empty list and not an error.
  EXPECT_EQ(buscar("pagina", {{"antesDe", 1}}), (std::vector<std::int64_t>{}));
  EXPECT_EQ(buscar("pagina 149"), (std::vector<std::int64_t>{149}));
}

TEST_F(Busca, AConversationKeepsTheHitsToItself) {
  ingerir({texto(1, "c", "reunião"), texto(2, "d", "reunião"), texto(3, "c", "reunião"), texto(4, "d", "reunião")});
  EXPECT_EQ(buscar("reuniao", {{"conversa", "c"}}), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(buscar("reuniao", {{"conversa", "d"}, {"antesDe", 4}}), (std::vector<std::int64_t>{2}));
  // A null conversa means no restriction, the same as leaving it out; an unknown one below finds
  // nothing rather than everything.
  EXPECT_EQ(buscar("reuniao", {{"conversa", nullptr}}), (std::vector<std::int64_t>{4, 3, 2, 1}));
  EXPECT_EQ(buscar("reuniao", {{"conversa", "nenhuma"}}), (std::vector<std::int64_t>{}));
}

// Inside a conversation the hits and the conversation's ids are walked together, each side jumping ahead when the
// other is far: whatever the two sides' sizes and however soon they jump, the answer is the plain query's.
TEST_F(Busca, AConversationsHitsAreThePlainQuerysWhereverTheyLie) {
  // Conversation c gets the multiples of 97, thinly spread, and the solid block 3900 to 3950; d
  // gets the rest. The first matching CASE wins, so 507 is "comum" because 3 divides it, though it
  // also leaves 7 when divided by 500. Of the rare rows just 3007 = 31 x 97 falls in c. Hidden
  // rows are multiples of 291 = 3 x 97, so they lie in c and hold the common word.
  sql("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 4000) "
      "INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, hidden, "
      "data) SELECT 'k' || i, i, CASE WHEN i % 97 = 0 OR i BETWEEN 3900 AND 3950 THEN 'c' ELSE 'd' END, 'o', 'TEXT', "
      "CASE WHEN i % 3 = 0 THEN 'palavra comum' WHEN i % 500 = 7 THEN 'termo raro' ELSE 'outra coisa' END, "
      "printf('%08d', i), printf('%08d', i), CASE WHEN i % 291 = 0 THEN 1 ELSE 0 END, json_object('id', i) FROM s");
  // The reference answer: a plain scan with LIKE, without the search index. It holds up because
  // the texts and words here have no accents or capitals to fold.
  const auto esperado = [&](const std::string& conversa, const std::string& palavra, std::int64_t antesDe,
                            std::int64_t limite) {
    std::vector<std::int64_t> saida;
    const std::string consulta = "SELECT group_concat(id) FROM (SELECT id FROM messages WHERE conversation_id = '" +
                                 conversa + "' AND content LIKE '%" + palavra + "%' AND hidden = 0 AND id < " +
                                 std::to_string(antesDe) + " ORDER BY id DESC LIMIT " + std::to_string(limite) + ")";
    std::stringstream lista(valor(consulta));
    // No match gives an empty string, from which getline reads nothing, so the list stays empty.
    for (std::string id; std::getline(lista, id, ',');) saida.push_back(std::stoll(id));
    return saida;
  };
  for (const std::string conversa : {"c", "d"}) {
    for (const std::string palavra : {"comum", "raro", "coisa"}) {
      // 4001 lies past the newest row, 3925 cuts through c's solid block, and 2000 drops the one
      // rare hit c has.
      for (const std::int64_t antesDe : {std::int64_t{4001}, std::int64_t{3925}, std::int64_t{2000}}) {
        EXPECT_EQ(buscar(palavra, {{"conversa", conversa}, {"antesDe", antesDe}, {"limite", 100}}),
                  esperado(conversa, palavra, antesDe, 100))
            << conversa << " " << palavra << " " << antesDe;
        // The values range from jumping almost at once to a count far above the 4000 rows. The
        // conversation's side gets half, but at least 1, so the two sides also run with unequal
        // settings. The result must not depend on any of this.
        for (const int passos : {0, 1, 3, 1000000}) {
          // Runs the search side both with and without a query that looks up a single id, since
          // the two take different routes to the same answer.
          for (const char* ponto : {static_cast<const char*>(nullptr), store::sql::idNaBusca}) {
            auto ids = estado.comBanco([&](store::Conexao& c) {
              // fraseDaBusca is dereferenced unchecked, which holds because these words are longer
              // than the three-character minimum.
              return store::idsEmComum(c, {store::sql::idsDaBusca, *store::fraseDaBusca(palavra), passos, ponto},
                                       {store::sql::idsDaConversa, conversa, std::max(passos / 2, 1)}, antesDe, 30);
            });
            ASSERT_TRUE(ids) << ids.error();
            EXPECT_EQ(*ids, esperado(conversa, palavra, antesDe, 30))
                << conversa << " " << palavra << " " << passos << (ponto ? " looking ids up" : "");
          }
        }
      }
    }
  }
}

// Every write path that changes what is searchable, each in its own transaction.
TEST_F(Busca, TheOutboxRowIsFoundOnceItHasItsServerIdAndClearingForgetsTheHits) {
  // The row has a key made of sender and clientMessageId but no id. That pair is what lets the
  // server's copy below be matched to it.
  const Json propria{{"key", "eu:u1"},           {"clientMessageId", "u1"},  {"conversationId", "c"},
                     {"senderId", "eu"},         {"type", "TEXT"},           {"content", "rascunho singular"},
                     {"localStatus", "PENDING"}, {"createdAt", "2026-05-01"}};
  ok("inserir_local", {{"mensagem", propria}});
  ok("status_local", {{"chave", "eu:u1"}, {"status", "SENDING"}});
  EXPECT_EQ(buscar("singular"), (std::vector<std::int64_t>{})) << "unsent rows have no server id to be found by";
  // The copy arrives with id 40 and the same clientMessageId, so it takes the outbox row's place.
  // One hit, not two, shows that no second row was left.
  ingerir({mensagem(40, "c", "eu", {{"clientMessageId", "u1"}, {"content", "rascunho singular"}})});
  EXPECT_EQ(buscar("singular"), (std::vector<std::int64_t>{40}));

  ingerir({texto(41, "c", "singular também"), texto(42, "d", "singular lá")});
  // The bound is inclusive: 40 and 41 both go. 42 is beyond it and in the other conversation, so
  // it stays.
  ok("limpar_ate", {{"conversa", "c"}, {"ate", 41}});
  EXPECT_EQ(buscar("singular"), (std::vector<std::int64_t>{42}));
}

TEST_F(Busca, AFailedBatchLeavesTheIndexAsItWas) {
  ingerir({texto(1, "c", "antigo texto")});
  // The trigger aborts the insert of message 3, after changes to the messages before it may
  // already have been made. They must be undone in the index as well as in the table.
  sql("CREATE TRIGGER falha BEFORE INSERT ON messages WHEN new.id = 3 BEGIN SELECT RAISE(ABORT, 'falhou'); END");
  EXPECT_FALSE(chamar("ingerir", {{"msgs",
                                   {texto(1, "c", "novo texto", {{"updatedAt", "2026-09-01"}}),
                                    texto(2, "c", "novo texto"), texto(3, "c", "novo texto")}},
                                  {"eu", "eu"},
                                  {"aberta", nullptr},
                                  {"fonte", "sync"}}));
  // Message 1 came with a newer updatedAt and would have replaced the old text, so finding
  // "antigo" again proves the rollback reached the index too.
  EXPECT_EQ(buscar("antigo"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(buscar("novo"), (std::vector<std::int64_t>{}));
}

TEST_F(Busca, TheMessagesAroundOneAreThoseOfItsConversationInOrder) {
  std::vector<Json> lote;
  // Odd ids go to c and even ones to d, so neighbours in c are two apart and a slip into the other
  // conversation shows as an even number.
  for (int id = 1; id <= 20; ++id) lote.push_back(mensagem(id, id % 2 ? "c" : "d", "o"));
  ingerir(lote);
  ok("apagada", {{"conversa", "c"}, {"id", 9}, {"escopo", "me"}, {"quando", "t"}});
  // An unsent row in the same conversation: it has no server id and so no place among the numbered
  // neighbours.
  ok("inserir_local", {{"mensagem",
                        {{"key", "eu:x"},
                         {"conversationId", "c"},
                         {"senderId", "eu"},
                         {"localStatus", "PENDING"},
                         {"createdAt", "t"}}}});
  const auto ao_redor = [&](std::int64_t id, std::int64_t limite) {
    return ids(ok("mensagens_ao_redor", {{"conversa", "c"}, {"id", id}, {"limite", limite}}));
  };
  // The limit counts per side and hidden rows do not use it up: two before 11 are 7 and 5, as 9 is
  // skipped, and two after are 13 and 15.
  EXPECT_EQ(ao_redor(11, 2), (std::vector<std::int64_t>{5, 7, 11, 13, 15})) << "the hidden 9 never appears";
  EXPECT_EQ(ao_redor(1, 3), (std::vector<std::int64_t>{1, 3, 5, 7})) << "at the start of the conversation";
  EXPECT_EQ(ao_redor(19, 3), (std::vector<std::int64_t>{13, 15, 17, 19})) << "at its end, without unsent rows";
  EXPECT_EQ(ao_redor(9, 1), (std::vector<std::int64_t>{7, 11})) << "around a hidden message, without it";
  // The id need not belong to the conversation: it then only marks a position, with 7 before it
  // and 11 after.
  EXPECT_EQ(ao_redor(10, 1), (std::vector<std::int64_t>{7, 11})) << "around another conversation's id";
  // A limit of 0 is raised to 1, which gives one neighbour on each side.
  EXPECT_EQ(ao_redor(11, 0), (std::vector<std::int64_t>{7, 11, 13}));
  // c holds ten odd ids and one is hidden, so nine remain however large the limit.
  EXPECT_EQ(ao_redor(11, 1000).size(), 9u);
  EXPECT_EQ(ok("mensagens_ao_redor", {{"conversa", "nenhuma"}, {"id", 1}, {"limite", 5}}), Json::array());
}

// A store written before the index existed: its messages are the backlog, indexed newest first in slices, while
// every write meanwhile keeps what is already indexed in step.
class IndiceDeUmBancoAntigo : public BancoDeTeste {
 protected:
  // A fresh store has no backlog, so its open started no background slices: the test drives them itself.
  void SetUp() override {
    BancoDeTeste::SetUp();
    // The triggers have to go before the rows are written; otherwise the insert would try to index
    // them as it went. What is left is 3000 messages with no search tables at all.
    sql("DROP TABLE messages_search; DROP TABLE messages_search_backlog; DROP TRIGGER messages_search_insert; "
        "DROP TRIGGER messages_search_delete; DROP TRIGGER messages_search_update;");
    sql("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 3000) "
        "INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) "
        "SELECT 'k' || i, i, 'c', 'o', 'TEXT', 'Antiga ' || i, printf('%08d', i), printf('%08d', i), "
        "json_object('key', 'k' || i, 'id', i) FROM s");
  }
  // What every open does, here without the slices banco_abrir starts.
  void prepararIndice() {
    // Creates the tables and triggers again and records the backlog, but indexes none of the old
    // rows yet.
    auto feito = estado.comBanco([](store::Conexao& c) { return store::prepararIndiceDeBusca(c); });
    ASSERT_TRUE(feito) << feito.error();
  }
  std::vector<std::int64_t> buscar(const std::string& termo, Json filtro = Json::object()) {
    filtro["termo"] = termo;
    std::vector<std::int64_t> saida;
    for (const auto& m : ok("buscar_mensagens", filtro)) saida.push_back(m["id"]);
    return saida;
  }
};

TEST_F(IndiceDeUmBancoAntigo, IndexesTheBacklogNewestFirstAndKeepsWritesMeanwhileInStep) {
  prepararIndice();
  // up_to is the highest id still waiting. Slices lower it, so rows above it are indexed and rows
  // at or below it are not.
  EXPECT_EQ(valor("SELECT up_to FROM messages_search_backlog"), "3000");
  EXPECT_EQ(buscar("antiga"), (std::vector<std::int64_t>{})) << "nothing indexed yet";

  // Three rows still in the backlog are changed, deleted and hidden. The triggers must not touch
  // index entries that do not exist yet, and the slice that reaches these rows later must take
  // them as they are by then.
  sql("UPDATE messages SET content = 'mudada' WHERE id = 10; DELETE FROM messages WHERE id = 11; "
      "UPDATE messages SET hidden = 1 WHERE id = 12;");
  sql("INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) "
      "VALUES ('nova', 3001, 'c', 'o', 'TEXT', 'Antiga mas nova', 'z', 'z', json_object('id', 3001))");
  EXPECT_EQ(buscar("antiga"), (std::vector<std::int64_t>{3001})) << "a write after the open is indexed at once";

  // A slice whose budget is spent at once stops after its first few dozen rows, whatever remains: the store lock is
  // never held much past the budget.
  auto parte = estado.comBanco([](store::Conexao& c) { return store::indexarUmaParte(c, 0.001); });
  ASSERT_TRUE(parte) << parte.error();
  ASSERT_TRUE(*parte);
  // up_to falls from 3000 as rows are done, so the difference is the size of the slice.
  EXPECT_LT(contar("SELECT 3000 - up_to FROM messages_search_backlog"), 100);
  const auto primeiras = buscar("antiga", {{"limite", 100}});
  ASSERT_FALSE(primeiras.empty());
  EXPECT_EQ(primeiras.front(), 3001);
  EXPECT_EQ(primeiras[1], 3000) << "the newest of the backlog comes first";
  // Messages 1 and 2 exist but lie at the bottom of the backlog. Until it is done, a search may
  // miss old messages but still answers.
  EXPECT_EQ(buscar("antiga", {{"antesDe", 3}}), (std::vector<std::int64_t>{})) << "the oldest are still waiting";

  // Starts at 1 for the slice already run above. The loop ends when nothing is left and also on an
  // error, which value_or turns into false; the checks after it tell the two apart.
  int partes = 1;
  while (estado.comBanco([](store::Conexao& c) { return store::indexarUmaParte(c, 0.001); }).value_or(false)) ++partes;
  EXPECT_GT(partes, 3) << "the backlog is worked off in slices";
  // The backlog's row is removed when the work is done, so an empty table means the index is
  // complete.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM messages_search_backlog"), "0");
  // From 13 down, 12 is hidden, 11 deleted and 10 reworded, so 9 follows directly: the writes made
  // while these rows waited are all respected.
  EXPECT_EQ(buscar("antiga", {{"antesDe", 14}}), (std::vector<std::int64_t>{13, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(buscar("mudada"), (std::vector<std::int64_t>{10}));
  EXPECT_EQ(buscar("antiga 2999"), (std::vector<std::int64_t>{2999}));

  // Here the backlog is gone, so the update has to remove the old text from the index and add the
  // new one in the same statement.
  sql("UPDATE messages SET content = 'outra' WHERE id = 2999");
  EXPECT_EQ(buscar("antiga 2999"), (std::vector<std::int64_t>{})) << "once done, the triggers keep every row";
  EXPECT_EQ(buscar("outra"), (std::vector<std::int64_t>{2999}));
}

TEST_F(IndiceDeUmBancoAntigo, OpeningTheStoreIndexesItsBacklogInTheBackground) {
  // The account is open already; opening it again still prepares the index and starts the
  // background slices.
  ok("banco_abrir", {{"usuario", "eu"}});
  // The wait has a deadline, so slices that stall make the checks below fail instead of hanging
  // the run. Sleeping between polls leaves the store free for the slices.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (contar("SELECT COUNT(*) FROM messages_search_backlog") > 0 && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(buscar("antiga", {{"limite", 100}}).size(), 100u);
  EXPECT_EQ(buscar("antiga", {{"antesDe", 3}}), (std::vector<std::int64_t>{2, 1}));
  // Asks the index itself, past the command's limit of 100. Exactly 3000 means no row was skipped
  // between two slices; the inner quotes make the word an FTS5 phrase.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM messages_search WHERE messages_search MATCH '\"antiga\"'"), 3000);
}

}  // namespace
}  // namespace dz::teste
