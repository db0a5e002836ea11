// The read commands behind the screens: paging, search, media, the conversation list, the unread total and the
// sync-state texts.
#include "store/consultas.hpp"
#include "store/registros.hpp"
#include "store/sql_das_consultas.hpp"

#include <gtest/gtest.h>

#include <map>

#include "store/banco_de_teste.hpp"

namespace dz::teste {
namespace {

// The tests write through commands or plain SQL into conversations c and d and read back through
// the commands, so what is checked is the JSON answer. Some also query the database directly to
// learn the expected result or the query plan.
class Consultas : public BancoComDuasConversas {
 protected:
  // Messages 1..n of conversation c, through SQL for speed; data carries what the answers are checked by.
  void muitas(int n) {
    // Gives keys k1 to kn with ids 1 to n. The dates are padded to eight digits, so that as text
    // they sort in the same order as the ids: '00000009' comes before '00000010'.
    sql("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(n) +
        ") INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) "
        "SELECT 'k' || i, i, 'c', 'o', 'TEXT', 'texto ' || i, printf('%08d', i), printf('%08d', i), "
        "json_object('key', 'k' || i, 'id', i) FROM s");
  }
  // The cursor and the limit are Json so that a test can pass null for "not given".
  Json pagina(Json antesDe, Json limite, const std::string& c = "c") {
    return ok("mensagens", {{"conversa", c}, {"antesDe", antesDe}, {"limite", limite}});
  }
  static std::vector<std::string> chaves(const Json& lista) {
    std::vector<std::string> saida;
    for (const auto& m : lista) saida.push_back(m["key"]);
    return saida;
  }
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail of a step, and the steps are joined into
  // one text. The query itself does not run, so its parameters can stay unbound. A failure gives
  // "erro".
  std::string planoDe(const std::string& consulta) {
    return estado
        .comBanco([&](store::Conexao& conexao) -> Resultado<std::string> {
          auto s = conexao.preparar("EXPLAIN QUERY PLAN " + consulta);
          if (!s) return falha(s.error());
          std::string detalhe;
          while (s->proxima().value_or(false)) detalhe += s->texto(3) + "; ";
          return detalhe;
        })
        .value_or("erro");
  }
};

TEST_F(Consultas, PageSizesAreClampedBetweenOneAndFiveHundred) {
  muitas(600);
  struct Caso {
    Json limite;
    size_t tamanho;
  };
  // Null takes the default of 60, 0 and -5 rise to 1, and 1000 falls to 500. With a limit of 3 the
  // page is ids 598 to 600, so its first id is 600 - 3 + 1.
  for (const auto& [limite, tamanho] :
       std::vector<Caso>{{nullptr, 60}, {0, 1}, {-5, 1}, {1, 1}, {3, 3}, {500, 500}, {1000, 500}}) {
    const Json lista = pagina(nullptr, limite);
    ASSERT_EQ(lista.size(), tamanho) << limite;
    EXPECT_EQ(lista.back()["id"], 600) << "the newest page, oldest first";
    EXPECT_EQ(lista.front()["id"], 600 - static_cast<int>(tamanho) + 1);
  }
  // The cursor itself is left out: the 60 messages before 541 are 481 to 540, so passing the first
  // id of one page gives the next without an overlap.
  const Json anterior = pagina(541, 60);
  EXPECT_EQ(anterior.front()["id"], 481);
  EXPECT_EQ(anterior.back()["id"], 540);
  // Fewer rows than the limit are left here, ids 1 and 2.
  EXPECT_EQ(pagina(3, 60).size(), 2u);
}

TEST_F(Consultas, TheFirstPageAddsEveryUnsentRowAfterTheServerMessages) {
  ingerir({mensagem(1, "c", "o"), mensagem(2, "c", "o"), mensagem(3, "c", "o"), mensagem(4, "d", "o")});
  // Client b is inserted before a with the same date, so their order in the answer cannot come
  // from the order of insertion.
  for (const auto& [cliente, criada] : std::vector<std::pair<std::string, std::string>>{
           {"b", "2026-01-03"}, {"a", "2026-01-03"}, {"z", "2026-01-01"}}) {
    ok("inserir_local", {{"mensagem",
                          {{"key", "eu:" + cliente},
                           {"conversationId", "c"},
                           {"senderId", "eu"},
                           {"localStatus", "PENDING"},
                           {"createdAt", criada}}}});
  }
  ok("apagada", {{"conversa", "c"}, {"id", 2}, {"escopo", "me"}, {"quando", "t"}});
  // With a limit of 2 the page holds messages 1 and 3, because hidden message 2 takes no place.
  // The three unsent rows follow by date, z first, then a and b.
  EXPECT_EQ(chaves(pagina(nullptr, 2)), (std::vector<std::string>{"p:pub1", "p:pub3", "eu:z", "eu:a", "eu:b"}))
      << "hidden rows never appear and unsent rows are not counted against the limit";
  // A page before a cursor carries no unsent rows, or they would appear again each time the user
  // scrolled back.
  EXPECT_EQ(chaves(pagina(3, nullptr)), (std::vector<std::string>{"p:pub1"}));
  EXPECT_EQ(pagina(nullptr, nullptr, "nenhuma"), Json::array());
}

TEST_F(Consultas, PagingAndTheRecentSearchRunOnTheirIndexes) {
  // The index names only: the rest of a plan's text changes between SQLite versions.
  const struct {
    const char* consulta;
    const char* indice;
    bool ordena;  // only a conversation's unsent rows, which are few, may be sorted
  } casos[] = {
      {store::sql::paginaMaisNova, "idx_msg_conv_id", false},
      {store::sql::paginaAntesDe, "idx_msg_conv_id", false},
      {store::sql::semId, "idx_msg_conv_id", false},
      {store::sql::semIdMaisNova, "idx_msg_conv_id", true},
      {store::sql::buscaCurta, "sqlite_autoindex_messages", false},
      {store::sql::buscaRecente, "sqlite_autoindex_messages", false},
  };
  for (const auto& [consulta, indice, ordena] : casos) {
    // Plans are taken from the same SQL constants the commands are built on, not from copies that
    // could drift.
    const std::string detalhe = planoDe(consulta);
    // SQLite names the index behind a key or unique constraint sqlite_autoindex_ plus the table
    // and a number, so the expected name is matched as a part of the text.
    EXPECT_NE(detalhe.find(indice), std::string::npos) << consulta << "\n" << detalhe;
    // "TEMP B-TREE" is how SQLite reports a separate sort. The comparison works both ways, so the
    // one query allowed to sort is also expected to do so.
    EXPECT_EQ(detalhe.find("TEMP B-TREE") != std::string::npos, ordena) << "sort step: " << detalhe;
  }
}

// Needs no store: the pattern is built from the term alone.
TEST(PadraoDeBusca, TrimsUnicodeBlanksAndLowerCasesFully) {
  struct Caso {
    std::string termo;
    std::string padrao;
  };
  // The % and _ of a term are passed on unescaped, so LIKE treats them as wildcards. A blank term
  // becomes "%%", which matches any text.
  for (const auto& [termo, padrao] : std::vector<Caso>{{"  Olá Mundo \t\n", "%olá mundo%"},
                                                       {"ÁGUA ÇÃO", "%água ção%"},
                                                       {"\u00a0\u3000x\u2003\u0085", "%x%"},
                                                       {"50%_off", "%50%_off%"},
                                                       {"", "%%"},
                                                       {" \t ", "%%"}}) {
    EXPECT_EQ(store::padraoDeBusca(termo), padrao) << termo;
  }
}

TEST_F(Consultas, SearchFindsVisibleServerMessagesOfTextAndMediaTypesNewestFirst) {
  // Messages 3 to 6 share the text of 1 and 2, and each must stay out for one reason: SYSTEM type,
  // STICKER type, deleted, hidden. The unsent row added below has the text too, but no id.
  ingerir({mensagem(1, "c", "o", {{"content", "Bom DIA"}}),
           mensagem(2, "d", "o", {{"content", "bom dia"}, {"type", "IMAGE"}}),
           mensagem(3, "c", "o", {{"content", "bom dia"}, {"type", "SYSTEM"}}),
           mensagem(4, "c", "o", {{"content", "bom dia"}, {"type", "STICKER"}}),
           mensagem(5, "c", "o", {{"content", "bom dia"}, {"deletedAt", "t"}}),
           mensagem(6, "c", "o", {{"content", "bom dia"}}), mensagem(7, "c", "o", {{"content", "BOM-DIA"}}),
           mensagem(8, "c", "o", {{"content", "ÁGUA"}}), mensagem(9, "c", "o", {{"content", "bom_dia"}})});
  ok("apagada", {{"conversa", "c"}, {"id", 6}, {"escopo", "me"}, {"quando", "t"}});
  sql("UPDATE messages SET content = 'bom dia' WHERE id = 5");  // deleted_at alone must keep it out
  ok("inserir_local", {{"mensagem",
                        {{"key", "eu:x"},
                         {"conversationId", "c"},
                         {"senderId", "eu"},
                         {"content", "bom dia"},
                         {"localStatus", "PENDING"},
                         {"createdAt", "t"}}}});
  struct Caso {
    std::string termo;
    std::vector<std::int64_t> ids;
  };
  // The _ in "bom_dia" stands for any one character, so it also finds "BOM-DIA" (7) and "bom_dia"
  // (9), which the term with a space does not. SQLite's LOWER changes ASCII letters alone: the
  // stored "ÁGUA" becomes "Água", which "água" misses and "gua" finds.
  for (const auto& [termo, ids] : std::vector<Caso>{{"  BOM Dia ", {2, 1}},
                                                    {"bom_dia", {9, 7, 2, 1}},
                                                    {"bom%dia", {9, 7, 2, 1}},
                                                    {"água", {}},
                                                    {"GUA", {8}},
                                                    {"nada", {}}}) {
    std::vector<std::int64_t> achados;
    for (const auto& m : ok("buscar", {{"termo", termo}})) achados.push_back(m["id"]);
    EXPECT_EQ(achados, ids) << termo;
  }
}

TEST_F(Consultas, AnEmptySearchGivesTheFortyNewest) {
  muitas(45);
  // Of 45 messages the answer stops at 40, so ids 45 down to 6.
  const Json lista = ok("buscar", {{"termo", ""}});
  ASSERT_EQ(lista.size(), 40u);
  EXPECT_EQ(lista.front()["id"], 45);
  EXPECT_EQ(lista.back()["id"], 6);
}

// The search walks the index over the newest rows and scans the rest; whatever the term, the answer must be the
// one query's: ids inserted out of order, hidden, deleted, unsent and system rows spread over both parts.
TEST_F(Consultas, SearchGivesTheSingleQuerysAnswerWhereverTheMatchesLie) {
  // 3001 is prime, so (i * 7919) % 3001 gives a different id from 1 to 3000 for each i, in
  // scattered order: i = 1 gets 1917 and i = 2 gets 833. Multiples of 101 have no id, and those of
  // 11, 13 and 19 are deleted, SYSTEM and hidden.
  sql("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 3000) "
      "INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, deleted_at, "
      "hidden, data) SELECT 'k' || i, CASE WHEN i % 101 = 0 THEN NULL ELSE (i * 7919) % 3001 END, 'c', 'o', "
      "CASE WHEN i % 13 = 0 THEN 'SYSTEM' WHEN i % 17 = 0 THEN 'IMAGE' ELSE 'TEXT' END, "
      "CASE WHEN i % 3 = 0 THEN 'Comum ' ELSE '' END || CASE WHEN i % 97 = 0 THEN 'medio ' ELSE '' END || "
      "CASE WHEN i IN (5, 1500, 2999) THEN 'raro' ELSE 'x' END, printf('%08d', i), printf('%08d', i), "
      "CASE WHEN i % 11 = 0 THEN 't' END, CASE WHEN i % 19 = 0 THEN 1 ELSE 0 END, json_object('key', 'k' || i) FROM s");
  // The reference answer: one query over the whole table with the filters, order and limit the
  // command must honour, whatever way the command splits the work.
  const auto esperado = [&](const std::string& padrao) {
    return estado
        .comBanco([&](store::Conexao& conexao) -> Resultado<std::vector<std::string>> {
          auto s = conexao.preparar(
              "SELECT key FROM messages WHERE LOWER(content) LIKE ?1 AND type IN "
              "('TEXT','IMAGE','VIDEO','DOCUMENT','AUDIO') AND deleted_at IS NULL AND hidden = 0 AND id IS NOT NULL "
              "ORDER BY id DESC LIMIT 40",
              {padrao});
          if (!s) return falha(s.error());
          std::vector<std::string> chaves;
          while (s->proxima().value_or(false)) chaves.push_back(s->texto(0));
          return chaves;
        })
        .value_or(std::vector<std::string>{"erro"});
  };
  // The terms range from one found in a third of the rows, which fills the limit of 40, through
  // rare ones to one found nowhere. "com_m" repeats the first through a wildcard.
  for (const std::string termo : {"comum", "MEDIO", "raro", "nada", "", "com_m", "x"}) {
    const auto chavesEsperadas = esperado(store::padraoDeBusca(termo));
    EXPECT_EQ(chaves(ok("buscar", {{"termo", termo}})), chavesEsperadas) << termo;
  }
  // 30 rows carry "medio", the multiples of 97. Two are SYSTEM, two deleted and one hidden, which
  // leaves 25, below the limit of 40, so the search cannot stop early.
  EXPECT_EQ(esperado("%medio%").size(), 25u);  // the rare terms really reach past the newest part
  EXPECT_EQ(esperado("%raro%").size(), 3u);
}

TEST_F(Consultas, SearchScansTheOlderRowsInTableOrder) {
  // Covers the part of the search that goes through older rows, where each row's text has to be
  // read anyway.
  const std::string detalhe = planoDe(store::sql::buscaAntiga);
  EXPECT_EQ(detalhe.find("INDEX"), std::string::npos) << "no index look-up per row: " << detalhe;
}

TEST_F(Consultas, MediaListIncludesHiddenButNotDeletedOrUnsentMessages) {
  // The answer spans both conversations, newest first: 4, 2, 1. Message 3 is deleted, while a
  // sticker (5) and a text (6) are not media for this list; message 2 is hidden below and still
  // stays in.
  ingerir({mensagem(1, "c", "o", {{"type", "IMAGE"}}), mensagem(2, "c", "o", {{"type", "VIDEO"}}),
           mensagem(3, "c", "o", {{"type", "AUDIO"}, {"deletedAt", "t"}}),
           mensagem(4, "d", "o", {{"type", "DOCUMENT"}}), mensagem(5, "c", "o", {{"type", "STICKER"}}),
           mensagem(6, "c", "o", {{"type", "TEXT"}})});
  ok("apagada", {{"conversa", "c"}, {"id", 2}, {"escopo", "me"}, {"quando", "t"}});
  ok("inserir_local", {{"mensagem",
                        {{"key", "eu:x"},
                         {"conversationId", "c"},
                         {"senderId", "eu"},
                         {"type", "IMAGE"},
                         {"localStatus", "PENDING"},
                         {"createdAt", "t"}}}});
  std::vector<std::int64_t> ids;
  for (const auto& m : ok("com_midia")) ids.push_back(m["id"]);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 2, 1}));
}

TEST_F(Consultas, TheConversationListPutsPinnedFirstThenLatestActivity) {
  // Another user's store gives an empty list to check; the reopening below returns to the store
  // with conversations c and d.
  ok("banco_abrir", {{"usuario", "vazio"}});
  EXPECT_EQ(ok("conversas"), Json::array());
  EXPECT_EQ(ok("total_nao_lidas"), 0);
  ok("banco_abrir", {{"usuario", "eu"}});

  // The dates oppose the flags: the pinned conversation has the oldest date and must still come
  // first, and the archived one has the latest and is not pushed down for being archived.
  ok("gravar_conversas", {{"lista",
                           {conversa("velha", {{"updatedAt", "2020"}, {"isPinned", true}}),
                            conversa("arquivada", {{"updatedAt", "2030"}, {"isArchived", true}})}}});
  ingerir({mensagem(5, "c", "o"), mensagem(6, "d", "o", {{"createdAt", "2027"}})});
  // Leaves conversation c pointing at a message that does not exist; it must stay in the list,
  // with a null last message.
  sql("UPDATE conversations SET last_message_key = 'sumiu' WHERE id = 'c'");
  const Json lista = ok("conversas");
  std::vector<std::string> ids;
  for (const auto& c : lista) ids.push_back(c["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"velha", "arquivada", "d", "c"}));
  EXPECT_EQ(lista[2]["lastLocal"]["id"], 6);
  EXPECT_EQ(lista[2]["lastLocal"]["hidden"], false) << "the message is read with its column overlays";
  EXPECT_EQ(lista[2]["lastActivityAt"], "2027");
  EXPECT_EQ(lista[3]["lastLocal"], nullptr) << "a key that names no row";
  EXPECT_EQ(lista[0]["lastLocal"], nullptr);
  // The single-conversation read does not attach the last message; that belongs to the list
  // commands.
  EXPECT_FALSE(ok("conversa", {{"id", "d"}}).contains("lastLocal"));

  // Named entries only: the same texts as in the whole list, in its order; unknown ids are no entries.
  const Json algumas = ok("conversas_por_id", {{"ids", {"c", "nenhuma", "velha", "d", "c"}}});
  ASSERT_EQ(algumas.size(), 3u);
  EXPECT_EQ(algumas[0], lista[0]);
  EXPECT_EQ(algumas[1], lista[2]);
  EXPECT_EQ(algumas[2], lista[3]);
  EXPECT_EQ(ok("conversas_por_id", {{"ids", Json::array()}}), Json::array());
  EXPECT_EQ(ok("conversas_por_id", {{"ids", {"x' OR 1=1 --"}}}), Json::array()) << "ids are values, not SQL";
}

TEST_F(Consultas, TheConversationListReadsOddRowsAsTheRecordReaderDoes) {
  ingerir({mensagem(5, "c", "o"), mensagem(6, "d", "o")});
  ok("gravar_conversas", {{"lista", {conversa("e"), conversa("f")}}});
  // Stale copies of column fields inside the stored text, an unparsable text, a text that is not an object, and a
  // message whose stored text is unparsable.
  sql("UPDATE conversations SET data = json_set(data, '$.isPinned', json('true'), '$.unreadCount', 99, "
      "'$.lastLocal', 'x', '$.lastActivityAt', 'y'), is_pinned = 0 WHERE id = 'c'");
  // Cut off after the first field, so it does not parse and even the id it seems to contain is
  // lost. That is why this conversation is collected below as "sem id".
  sql("UPDATE conversations SET data = '{\"id\":\"d\",' WHERE id = 'd'");
  sql("UPDATE conversations SET data = '[1,2]', last_activity_at = '2000' WHERE id = 'e'");
  sql("UPDATE messages SET data = 'nada', local_status = 'SENT', is_favorite = 1 WHERE id = 6");
  sql("UPDATE conversations SET left_at = '2026-02-02', unread_count = 4, last_read_message_id = 3 WHERE id = 'f'");

  // Sorts the answers by what can still be told of them: by id, as the one object without an id,
  // or as the one value that is not an object.
  std::map<std::string, Json> porId;
  Json naoObjeto;
  for (const auto& c : ok("conversas")) {
    if (!c.is_object())
      naoObjeto = c;
    else if (c.contains("id"))
      porId[c["id"]] = c;
    else
      porId["sem id"] = c;
  }
  EXPECT_EQ(naoObjeto, Json::parse("[1,2]")) << "a record that is not an object gets no fields";

  const Json& c = porId.at("c");
  EXPECT_EQ(c["isPinned"], false) << "the column wins over a stale copy in the text";
  EXPECT_EQ(c["unreadCount"], 1) << "the column, not the 99 in the text";
  // The message itself is expected, not the 'x' planted under the same name in the stored text.
  EXPECT_EQ(c["lastLocal"]["id"], 5);
  EXPECT_EQ(c["lastActivityAt"], valor("SELECT last_activity_at FROM conversations WHERE id = 'c'"));

  const Json& d = porId.at("sem id");
  EXPECT_EQ(d["isPinned"], false) << "an unparsable text reads as an empty object with the column fields";
  // Compared as a whole object, so no key, id or content may be made up for a message whose text
  // is lost.
  EXPECT_EQ(d["lastLocal"], (Json{{"localStatus", "SENT"}, {"hidden", false}, {"isFavorite", true}}))
      << "an unparsable message reads as an empty object with its column fields";

  const Json& f = porId.at("f");
  // These values were written to the columns alone, so they can have come from nowhere else.
  EXPECT_EQ(f["leftAt"], "2026-02-02");
  EXPECT_EQ(f["unreadCount"], 4);
  EXPECT_EQ(f["lastReadMessageId"], 3);
  // A column that was never set still appears, as null, so the field is present in the record.
  EXPECT_EQ(f["deliveredUpToId"], nullptr);
  EXPECT_EQ(f["isArchived"], false);
  EXPECT_EQ(f["isMuted"], false);
}

TEST_F(Consultas, SyncStateKeepsTextsAndNulls) {
  // An unknown key reads as null, the same as a key that holds null. The row count further down is
  // what tells the two apart.
  EXPECT_EQ(ok("estado_ler", {{"chave", "cursor"}}), nullptr);
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", "abc"}});
  // The value looks like JSON but is a text: it has to come back as the same string, not as an
  // object.
  ok("estado_gravar", {{"chave", "eu"}, {"valor", "{\"id\":\"u\"}"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "cursor"}}), "abc");
  ok("estado_gravar", {{"chave", "cursor"}, {"valor", nullptr}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "cursor"}}), nullptr);
  // The two rows are "cursor", now null, and "eu".
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_state"), 2) << "a null value keeps the key";
  EXPECT_EQ(ok("estado_ler", {{"chave", "eu"}}), "{\"id\":\"u\"}");
  // The quote in the key would end an SQL string if it were pasted into the statement; reading it
  // back shows that it was stored as a value.
  ok("estado_gravar", {{"chave", "x'); DROP TABLE sync_state; --"}, {"valor", "v"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "x'); DROP TABLE sync_state; --"}}), "v");
}

}  // namespace
}  // namespace dz::teste
