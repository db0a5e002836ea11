// Ingest of server messages and conversation writes: merge decisions, unread counting, the ingest result, what the
// conversation on screen is told, and all-or-nothing batches.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "store/banco_de_teste.hpp"

namespace dz::teste {
namespace {

// Conversation "c" is the only one stored before each test, so a message for another id shows how
// unknown conversations are handled. "eu" is the local user in every ingest made through this
// fixture.
class Ingestao : public BancoDeTeste {
 protected:
  void SetUp() override {
    BancoDeTeste::SetUp();
    ok("gravar_conversas", {{"lista", {conversa("c")}}});
  }
  // Passes no "janela", so the answer has the four fields of `vazio`. The default source "sync"
  // never fills "novas" in these tests; a test that expects announcements passes "socket".
  Json ingerir(Json msgs, const std::string& fonte = "sync", Json aberta = nullptr) {
    return ok("ingerir", {{"msgs", std::move(msgs)}, {"eu", "eu"}, {"aberta", aberta}, {"fonte", fonte}});
  }
  // "antesDe" excludes its own value, hence id + 1 to reach the message itself. The call gives
  // only an upper bound and takes the first hit, so use it for ids known to be stored. An empty
  // page gives a null Json.
  Json lida(std::int64_t id) {
    const Json lista = ok("mensagens", {{"conversa", "c"}, {"antesDe", id + 1}, {"limite", 1}});
    return lista.empty() ? Json() : lista[0];
  }
  // What an ingest answers when it changed nothing. Comparing the whole object also catches an
  // unexpected extra field.
  const Json vazio{
      {"conversas", Json::array()}, {"entregar", Json::array()}, {"faltando", Json::array()}, {"novas", Json::array()}};
};

TEST_F(Ingestao, UnreadCountingReceiptsAndNotificationsFollowSourceSenderAndConversation) {
  // The defaults describe a live message from "outro" that becomes the latest and is acknowledged,
  // but is neither counted nor announced. Each case names only what differs from that.
  struct Caso {
    const char* nome;
    std::string remetente = "outro";
    Json extra = Json::object();
    std::string fonte = "socket";
    // Passes "c" as the open conversation. That keeps the unread count at 0, yet the message is
    // still acknowledged and still listed in "novas".
    bool aberta = false;
    bool silenciada = false;
    // Empty is stored as NULL, meaning no read position. Message 10 is not counted against
    // position 20, but is counted against 5.
    std::optional<std::int64_t> ultimaLida;
    int naoLidas = 0;
    // Whether the message takes the conversation's last_message_key. An older page must not, since
    // it only fills in history.
    bool ultima = true;
    // Whether "entregar" holds the pair ["c", 10]. Own messages and older pages give none, while
    // system and deleted messages are still acknowledged.
    bool entregar = true;
    bool nova = false;
  };
  const std::vector<Caso> casos{
      {.nome = "live message from someone else", .naoLidas = 1, .nova = true},
      {.nome = "the same through sync is not announced", .fonte = "sync", .naoLidas = 1},
      {.nome = "in the open conversation", .aberta = true, .nova = true},
      {.nome = "not above the read position", .ultimaLida = 20, .nova = true},
      {.nome = "above the read position", .ultimaLida = 5, .naoLidas = 1, .nova = true},
      {.nome = "muted still counts but is not announced", .silenciada = true, .naoLidas = 1},
      {.nome = "own message", .remetente = "eu", .entregar = false},
      {.nome = "system message", .extra = {{"type", "SYSTEM"}}},
      {.nome = "deleted on arrival", .extra = {{"deletedAt", "2026-01-01T00:00:00Z"}}},
      {.nome = "older page", .fonte = "page", .ultima = false, .entregar = false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    sql("DELETE FROM messages");
    ok("gravar_conversas", {{"lista", {conversa("c", {{"isMuted", caso.silenciada}, {"unreadCount", 0}})}}});
    // The read position is set by SQL because gravar_conversas never moves a stored one back:
    // after the case with 20, a write with 5 would be ignored. Clearing the key and the count also
    // makes each case independent of the one before.
    sql("UPDATE conversations SET last_read_message_id = " +
        (caso.ultimaLida ? std::to_string(*caso.ultimaLida) : std::string("NULL")) +
        ", last_message_key = NULL, unread_count = 0");
    const Json m = mensagem(10, "c", caso.remetente, caso.extra);
    const Json r = ingerir({m}, caso.fonte, caso.aberta ? Json("c") : Json(nullptr));
    EXPECT_EQ(r["conversas"], Json::array({"c"}));
    EXPECT_EQ(contar("SELECT unread_count FROM conversations"), caso.naoLidas);
    EXPECT_EQ(valor("SELECT COALESCE(last_message_key, '-') FROM conversations"), caso.ultima ? "p:pub10" : "-");
    // Json::array is spelled out because a braced list of two-element arrays that start with a
    // string would be built as an object, here {"c": 10}.
    EXPECT_EQ(r["entregar"], caso.entregar ? Json::array({Json::array({"c", 10})}) : Json::array());
    // ASSERT ends the test on a wrong size, before novas[0] is read from an empty list.
    ASSERT_EQ(r["novas"].size(), caso.nova ? 1u : 0u);
    if (caso.nova) {
      EXPECT_EQ(r["novas"][0]["key"], "p:pub10");
    }
  }
}

TEST_F(Ingestao, TheSameBatchTwiceChangesNothingTheSecondTime) {
  const Json lote{mensagem(1, "c", "outro"), mensagem(2, "c", "eu"), mensagem(3, "d", "outro")};
  // "socket" is the source with the most side effects, so a repeat that counted, acknowledged or
  // announced again would show up in the second answer.
  const Json primeira = ingerir(lote, "socket");
  EXPECT_EQ(primeira["conversas"], Json::array({"c", "d"}));
  EXPECT_EQ(primeira["faltando"], Json::array({"d"}));
  const std::string antes = fotografia();
  // Even "d" is absent from the second "faltando", though it is still unknown: a conversation is
  // reported only when the batch changed something in it.
  EXPECT_EQ(ingerir(lote, "socket"), vazio);
  EXPECT_EQ(fotografia(), antes);
}

TEST_F(Ingestao, TheResultListsEachConversationOnceInOrderAndTheHighestIdToAcknowledge) {
  ok("gravar_conversas", {{"lista", {conversa("a"), conversa("b")}}});
  // The ids and conversations are deliberately out of order. Conversation "b" gets 5, 9 and 7 so
  // that the highest id is neither first nor last; "m" and "zz" are not stored, and message 8 is
  // the user's own.
  const Json r = ingerir({mensagem(5, "b", "x"), mensagem(9, "b", "y"), mensagem(7, "b", "x"), mensagem(3, "a", "x"),
                          mensagem(4, "zz", "x"), mensagem(6, "m", "x"), mensagem(8, "c", "eu")},
                         "socket");
  EXPECT_EQ(r["conversas"], (Json{"a", "b", "c", "m", "zz"}));
  // Only "a" and "b" are acknowledged, "b" with the highest of 5, 9 and 7. The own message in "c"
  // and the messages of unknown conversations ask for no receipt.
  EXPECT_EQ(r["entregar"], Json::array({Json::array({"a", 3}), Json::array({"b", 9})}));
  EXPECT_EQ(r["faltando"], (Json{"m", "zz"}));
  std::vector<std::int64_t> novas;
  for (const auto& m : r["novas"]) novas.push_back(m["id"]);
  // Unlike "conversas", which is sorted by id, the announcements keep the order of arrival.
  // Messages 4 and 6 are left out because their conversations are unknown, and 8 because it is the
  // user's own.
  EXPECT_EQ(novas, (std::vector<std::int64_t>{5, 9, 7, 3})) << "input order";
  EXPECT_EQ(contar("SELECT COUNT(*) FROM messages"), 7) << "messages of unknown conversations are stored anyway";
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations WHERE id = 'b'"), "p:pub9");
  EXPECT_EQ(contar("SELECT unread_count FROM conversations WHERE id = 'b'"), 3);
}

TEST_F(Ingestao, RecordsThatAreNotObjectsAreRecordsWithoutFields) {
  // Neither value has a public id, so both get the bare key "p:", and the empty conversation id is
  // reported as missing like any other unknown id.
  const Json r = ingerir({42, "texto"});
  EXPECT_EQ(r["conversas"], Json::array({""}));
  EXPECT_EQ(r["faltando"], Json::array({""}));
  // In SQL, joining with NULL gives NULL, so this text also proves that the absent fields were
  // stored as defaults or empty strings and not as NULL.
  EXPECT_EQ(valor("SELECT key || '|' || type || '|' || conversation_id || '|' || created_at FROM messages"),
            "p:|TEXT||");
}

// The steps all ingest message 1 and build on each other, so their order matters. An older copy is
// ignored, a newer one is taken, and at equal times a difference in content still counts; a
// deletion applies whatever its time and then stays.
TEST_F(Ingestao, LaterCopiesMergeByAgeAndDeletionsAreNeverUndone) {
  struct Passo {
    const char* nome;
    Json extra;
    std::string conteudo;  // "-" for null
    bool mudou;
  };
  // Times are compared with the stored copy: "2026-01-01" loses to "2026-01-02", and "2026-01-03"
  // wins. The last two steps set age against deletion: the deletion dated "2000" is older than the
  // stored copy but applies, and the copy dated "2030" is newer but cannot restore the content.
  const std::vector<Passo> passos{
      {"first copy", {{"content", "um"}, {"updatedAt", "2026-01-02"}}, "um", true},
      {"identical copy", {{"content", "um"}, {"updatedAt", "2026-01-02"}}, "um", false},
      {"older edit is ignored", {{"content", "velho"}, {"updatedAt", "2026-01-01"}}, "um", false},
      {"newer edit", {{"content", "dois"}, {"updatedAt", "2026-01-03"}, {"editedAt", "2026-01-03"}}, "dois", true},
      {"same time but new reactions",
       {{"content", "dois"},
        {"updatedAt", "2026-01-03"},
        {"editedAt", "2026-01-03"},
        {"reactions", {{{"emoji", "x"}}}}},
       "dois",
       true},
      {"deletion with an old time still applies", {{"deletedAt", "2026-01-04"}, {"updatedAt", "2000"}}, "-", true},
      {"a newer copy without deletion does not bring it back",
       {{"content", "três"}, {"updatedAt", "2030"}, {"deletedAt", nullptr}},
       "-",
       false},
  };
  for (const auto& passo : passos) {
    SCOPED_TRACE(passo.nome);
    const Json r = ingerir({mensagem(1, "c", "outro", passo.extra)});
    EXPECT_EQ(r["conversas"].size(), passo.mudou ? 1u : 0u);
    const Json m = lida(1);
    EXPECT_EQ(m["content"], passo.conteudo == "-" ? Json(nullptr) : Json(passo.conteudo));
  }
  // The time of the deletion survives the later copy, whose deletedAt is null.
  EXPECT_EQ(valor("SELECT deleted_at FROM messages"), "2026-01-04");
}

TEST_F(Ingestao, StoredReactionsThatAreNotAListDifferFromTheServersEmptyList) {
  ingerir({mensagem(1, "c", "outro")});
  // These braces build the object {"👍": 2}, not a list, so the stored reactions have another shape
  // than the server's. If that were treated as "no reactions", the server copy would look
  // identical and never be written.
  ok("reacoes", {{"id", 1}, {"reacoes", {{"👍", 2}}}});
  const Json r = ingerir({mensagem(1, "c", "outro")});
  EXPECT_EQ(r["conversas"], Json::array({"c"})) << "not the same message: the server copy is written";
  EXPECT_EQ(lida(1)["reactions"], Json::array());
}

TEST_F(Ingestao, TheServerCopyOfAnOwnMessageReplacesTheLocalRowAndKeepsItsHiddenMark) {
  // The key is the sender, a colon and the client id. The server copy from "eu" with client id
  // "cm1" gets the same key and therefore lands on this row instead of adding a second one.
  ok("inserir_local", {{"mensagem",
                        {{"key", "eu:cm1"},
                         {"clientMessageId", "cm1"},
                         {"conversationId", "c"},
                         {"senderId", "eu"},
                         {"localStatus", "SENDING"},
                         {"hidden", true},
                         {"createdAt", "2026-01-05"}}}});
  const Json r = ingerir({mensagem(50, "c", "eu", {{"clientMessageId", "cm1"}})}, "ack");
  EXPECT_EQ(r["conversas"], Json::array({"c"}));
  EXPECT_EQ(r["entregar"], Json::array());
  // COALESCE is needed because a NULL status would turn the whole joined text into NULL. The row
  // takes the server's id and loses its local status, which also takes it off the pending list,
  // but hidden stays 1.
  EXPECT_EQ(valor("SELECT key || '|' || id || '|' || COALESCE(local_status, 'null') || '|' || hidden FROM messages"),
            "eu:cm1|50|null|1");
  EXPECT_EQ(ok("pendentes"), Json::array());
}

TEST_F(Ingestao, ACopyFoundByIdUnderAnotherKeyRemovesTheStaleRow) {
  ingerir({mensagem(50, "c", "eu")});  // stored first without a client id: key p:pub50
  ok("inserir_local", {{"mensagem",
                        {{"key", "eu:cm1"},
                         {"conversationId", "c"},
                         {"senderId", "eu"},
                         {"localStatus", "PENDING"},
                         {"createdAt", "2026-01-05"}}}});
  // This copy matches two rows: p:pub50 by id and eu:cm1 by the key built from its client id. The
  // row with the same id keeps its key, and the other is deleted so that the message does not
  // appear twice.
  const Json r = ingerir({mensagem(50, "c", "eu", {{"clientMessageId", "cm1"}})});
  EXPECT_EQ(r["conversas"], Json::array({"c"})) << "dropping the stale row is a change";
  EXPECT_EQ(valor("SELECT group_concat(key) FROM messages"), "p:pub50");
}

TEST_F(Ingestao, AStoredRowWithUnreadableDataIsReplacedNotDuplicated) {
  ingerir({mensagem(7, "c", "outro")});
  // With the key changed too, only the id column still links the row to message 7. The ingest must
  // find it that way, replace the unreadable data and restore the key p:pub7.
  sql("UPDATE messages SET data = 'estragado', key = 'outra-chave'");
  ingerir({mensagem(7, "c", "outro", {{"content", "de novo"}})});
  EXPECT_EQ(valor("SELECT group_concat(key || '=' || content) FROM messages"), "p:pub7=de novo");
}

TEST_F(Ingestao, OnlyNewDeletedOrEditedMessagesMoveTheConversation) {
  ingerir({mensagem(1, "c", "outro", {{"updatedAt", "2026-02-01"}})});
  // Both values are markers: "outra" names no stored message and the date is older than the
  // message's, so any movement of the conversation is visible.
  sql("UPDATE conversations SET last_message_key = 'outra', data = json_set(data, '$.updatedAt', '2026-01-01')");
  ingerir({mensagem(1, "c", "outro", {{"content", "novo"}, {"updatedAt", "2026-02-02"}})});
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations"), "outra") << "a plain update leaves it alone";
  // It is the presence of editedAt that makes this copy move the conversation. The conversation's
  // new time comes from updatedAt, since editedAt is only "x" here.
  ingerir({mensagem(1, "c", "outro", {{"content", "editado"}, {"updatedAt", "2026-02-03"}, {"editedAt", "x"}})});
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations"), "p:pub1");
  EXPECT_EQ(ok("conversa", {{"id", "c"}})["updatedAt"], "2026-02-03");
  EXPECT_EQ(contar("SELECT unread_count FROM conversations"), 1) << "only the first arrival counted";
}

TEST_F(Ingestao, AnOlderMessageDoesNotTakeOverTheLatestSlotButStillCounts) {
  ingerir({mensagem(9, "c", "outro")});
  // The source is "sync", so message 4 counts as an arrival even though it is older than 9; the
  // same message from "page" would leave the count alone. Key and activity time stay with message
  // 9.
  ingerir({mensagem(4, "c", "outro")});
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations"), "p:pub9");
  EXPECT_EQ(contar("SELECT unread_count FROM conversations"), 2);
  EXPECT_EQ(valor("SELECT last_activity_at FROM conversations"), "2026-01-01T00:00:09Z");
}

TEST_F(Ingestao, SendersAreStoredAmongTheUsers) {
  // The second sender has no id to be stored under, so it is skipped without failing the batch.
  ingerir({mensagem(1, "c", "u1", {{"sender", {{"id", "u1"}, {"name", "Ana"}}}}),
           mensagem(2, "c", "u2", {{"sender", {{"name", "sem id"}}}})});
  EXPECT_EQ(ok("usuarios"), (Json::array({{{"id", "u1"}, {"name", "Ana"}}})));
  EXPECT_EQ(lida(1)["senderName"], "Ana");
}

TEST_F(Ingestao, AFailureInTheMiddleOfABatchLeavesNothingOfIt) {
  ingerir({mensagem(1, "c", "outro")});
  const std::string antes = fotografia();
  // The trigger fails the third of four messages, when 2 and 3 and a sender have already been
  // through the ingest. RAISE(ABORT) undoes only the failing statement, so the earlier writes
  // vanish only if the whole batch is rolled back. A TEMP trigger acts only on the connection that
  // created it.
  sql("CREATE TEMP TRIGGER falhar BEFORE INSERT ON messages WHEN NEW.id = 4 "
      "BEGIN SELECT RAISE(ABORT, 'falha no meio'); END");
  auto r = chamar("ingerir", {{"msgs",
                               {mensagem(2, "c", "outro", {{"sender", {{"id", "u"}, {"name", "U"}}}}),
                                mensagem(3, "c", "outro"), mensagem(4, "c", "outro"), mensagem(5, "c", "outro")}},
                              {"eu", "eu"},
                              {"aberta", nullptr},
                              {"fonte", "socket"}});
  EXPECT_EQ(r.error(), "falha no meio");
  EXPECT_EQ(fotografia(), antes);
  sql("DROP TRIGGER falhar");
  // A transaction left open by the failure would make this ordinary ingest fail.
  EXPECT_EQ(ingerir({mensagem(2, "c", "outro")})["conversas"], Json::array({"c"})) << "the store is usable after";
}

TEST_F(Ingestao, ASenderOfABatchThatFailedIsWrittenByTheNextBatchThatBringsIt) {
  const Json remetente{{"id", "u"}, {"name", "U"}};
  // Fails at the update of the conversation, a later point than the insert of a message, so the
  // sender may already have been handled when the batch is undone.
  sql("CREATE TEMP TRIGGER falhar BEFORE UPDATE ON conversations BEGIN SELECT RAISE(ABORT, 'falha depois'); END");
  auto r = chamar("ingerir", {{"msgs", {mensagem(2, "c", "outro", {{"sender", remetente}})}},
                              {"eu", "eu"},
                              {"aberta", nullptr},
                              {"fonte", "socket"}});
  EXPECT_EQ(r.error(), "falha depois");
  EXPECT_EQ(ok("usuarios", Json::object()), Json::array());
  sql("DROP TRIGGER falhar");
  // The same sender comes again. If the store still took it for written after the rollback, it
  // would be skipped here and never reach the users.
  ingerir({mensagem(2, "c", "outro", {{"sender", remetente}})});
  EXPECT_EQ(ok("usuarios", Json::object()), Json::array({remetente}));
}

// The client shows conversation "c"; records are compared with what a reread of its page gives.
class IngestaoNaJanela : public BancoDeTeste {
 protected:
  void SetUp() override {
    BancoDeTeste::SetUp();
    // "d" is stored as well, so a message outside the window differs only by its conversation and
    // not by being unknown.
    ok("gravar_conversas", {{"lista", {conversa("c"), conversa("d")}}});
  }
  // "janela" is separate from "aberta": the window is "c" here while no conversation is passed as
  // open. It is "janela" that adds "registros" and "removidas" to the answer.
  Json argumentos(Json msgs) {
    return {{"msgs", std::move(msgs)}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "socket"}, {"janela", "c"}};
  }
  // Prepares rows without a window, as if the client had not been told of them. It also leaves out
  // "aberta", which may be absent.
  void ingerirFora(Json msgs) { ok("ingerir", {{"msgs", std::move(msgs)}, {"eu", "eu"}, {"fonte", "sync"}}); }
  // Uses the key that a server copy from "eu" with the same client id gets, so that the two meet
  // in one row.
  void inserirLocal(const std::string& cliente) {
    ok("inserir_local", {{"mensagem",
                          {{"key", "eu:" + cliente},
                           {"clientMessageId", cliente},
                           {"conversationId", "c"},
                           {"senderId", "eu"},
                           {"localStatus", "SENDING"},
                           {"createdAt", "2026-01-05"}}}});
  }
  // Conversation "c"'s page, by key.
  std::map<std::string, Json> pagina() {
    std::map<std::string, Json> porChave;
    // The limit is far above what a test stores, so the page is the whole conversation and a key
    // missing from the map is not in it.
    for (const Json& m : ok("mensagens", {{"conversa", "c"}, {"limite", 500}})) porChave[m["key"]] = m;
    return porChave;
  }
};

TEST_F(IngestaoNaJanela, AnswersTheStoredRecordsOfItsConversationAndTheKeysOfItsDeletedRows) {
  struct Caso {
    const char* nome;
    // May be empty when a case needs no rows beforehand.
    std::function<void()> antes;
    Json lote;
    std::vector<std::string> registros;
    std::vector<std::string> removidas;
  };
  // Both lists describe the state after the batch, so no key is in both. For message 3 sent twice,
  // its record moves behind 5 and appears once. In the "cm2" case, message 60 is stored as eu:cm2,
  // then message 50 matches p:pub50 by id and deletes eu:cm2: that record is dropped and its key
  // goes to "removidas".
  const std::vector<Caso> casos{
      {.nome = "a live message of the conversation", .lote = {mensagem(1, "c", "outro")}, .registros = {"p:pub1"}},
      {.nome = "a message of another conversation", .lote = {mensagem(2, "d", "outro")}},
      {.nome = "one record per key, at its last place, in input order",
       .lote = {mensagem(3, "c", "outro"), mensagem(4, "d", "outro"), mensagem(5, "c", "outro"),
                mensagem(3, "c", "outro", {{"content", "editado"}, {"updatedAt", "2026-02-01"}})},
       .registros = {"p:pub5", "p:pub3"}},
      {.nome = "an own local row replaced by its server copy",
       .antes = [this] { inserirLocal("cm1"); },
       .lote = {mensagem(50, "c", "eu", {{"clientMessageId", "cm1"}})},
       .registros = {"eu:cm1"}},
      {.nome = "a stale row deleted",
       .antes =
           [this] {
             // Leaves two rows for one message: p:pub50 from the server and eu:cm1 from the
             // client. The batch then ties them together through id 50 and client id "cm1".
             ingerirFora({mensagem(50, "c", "eu")});
             inserirLocal("cm1");
           },
       .lote = {mensagem(50, "c", "eu", {{"clientMessageId", "cm1"}})},
       .registros = {"p:pub50"},
       .removidas = {"eu:cm1"}},
      {.nome = "a stale key stored again later in the batch is only a record",
       .antes =
           [this] {
             // Message 50 first deletes eu:cm1 as stale, then message 51 stores a new row under
             // that key. Reporting the key as removed too could make the client drop a row that
             // exists.
             ingerirFora({mensagem(50, "c", "eu")});
             inserirLocal("cm1");
           },
       .lote = {mensagem(50, "c", "eu", {{"clientMessageId", "cm1"}}),
                mensagem(51, "c", "eu", {{"clientMessageId", "cm1"}})},
       .registros = {"p:pub50", "eu:cm1"}},
      {.nome = "a record the batch then deleted as stale is only a key",
       .antes = [this] { ingerirFora({mensagem(50, "c", "eu")}); },
       .lote = {mensagem(60, "c", "eu", {{"clientMessageId", "cm2"}}),
                mensagem(50, "c", "eu", {{"clientMessageId", "cm2"}})},
       .registros = {"p:pub50"},
       .removidas = {"eu:cm2"}},
      {.nome = "an unchanged copy of what is stored",
       .antes =
           [this] {
             // The batch repeats these messages exactly, so there is nothing to tell the window
             // and both lists stay empty.
             ingerirFora({mensagem(1, "c", "outro"), mensagem(2, "c", "eu")});
           },
       .lote = {mensagem(1, "c", "outro"), mensagem(2, "c", "eu")}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    sql("DELETE FROM messages");
    // Calling an empty std::function throws, hence the check.
    if (caso.antes) caso.antes();
    const Json r = ok("ingerir", argumentos(caso.lote));
    ASSERT_TRUE(r["registros"].is_array() && r["removidas"].is_array()) << r.dump();
    const auto lida = pagina();
    std::vector<std::string> chaves;
    for (const Json& registro : r["registros"]) {
      chaves.push_back(registro["key"]);
      const auto relida = lida.find(registro["key"]);
      // Must be an ASSERT, because the next line dereferences the iterator.
      ASSERT_NE(relida, lida.end()) << registro["key"] << " is not stored";
      EXPECT_EQ(registro, relida->second) << "not the record a reread gives";
    }
    EXPECT_EQ(chaves, caso.registros);
    // An empty vector converts to [], so a case without removed rows requires an empty list and
    // not null.
    EXPECT_EQ(r["removidas"], Json(caso.removidas));
    for (const auto& chave : caso.removidas) EXPECT_FALSE(lida.contains(chave)) << chave;
  }
}

TEST_F(IngestaoNaJanela, TheServerCopyOfAnOwnRowIsAnsweredMerged) {
  inserirLocal("cm1");
  const Json r = ok("ingerir", argumentos({mensagem(50, "c", "eu", {{"clientMessageId", "cm1"}})}));
  ASSERT_EQ(r["registros"].size(), 1u);
  const Json& registro = r["registros"][0];
  EXPECT_EQ(registro["key"], "eu:cm1");
  EXPECT_EQ(registro["id"], 50);
  // The status is null because the server copy ended the sending. This and the fields below belong
  // to the store and not to the message sent, and they must be in the record even at their default
  // values.
  EXPECT_EQ(registro["localStatus"], nullptr);
  EXPECT_EQ(registro["hidden"], false);
  EXPECT_EQ(registro["isFavorite"], false);
  EXPECT_EQ(registro["localAttachments"], Json::array());
}

TEST_F(IngestaoNaJanela, ARecordIsTheSameTextThePageGives) {
  // The client compares records by their text, and the page writes the store's columns after the record's own
  // members: a record rebuilt as a tree would come out in another order.
  const Json lote{mensagem(7, "c", "outro", {{"reactions", {{{"emoji", "x"}}}}, {"isFavorite", true}})};
  // Takes the raw body of the response, because the order of the members is what is tested here.
  const Resposta resposta = responder("ingerir", argumentos(lote));
  ASSERT_EQ(resposta.status, 200) << resposta.corpo;
  const Resposta pagina = responder("mensagens", {{"conversa", "c"}});
  ASSERT_EQ(pagina.status, 200) << pagina.corpo;
  // ordered_json keeps the members as they were in the text, so dump() shows a difference in
  // order. Plain json sorts them by name and would hide it.
  const auto registros = nlohmann::ordered_json::parse(resposta.corpo)["registros"];
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].dump(), nlohmann::ordered_json::parse(pagina.corpo)[0].dump());
}

TEST_F(IngestaoNaJanela, WithoutAWindowTheAnswerIsTheFourFields) {
  for (const bool ausente : {true, false}) {
    SCOPED_TRACE(ausente ? "absent" : "null");
    // Makes the message new again for the second round, which would otherwise test an ingest that
    // changes nothing.
    sql("DELETE FROM messages");
    Json args = argumentos({mensagem(1, "c", "outro")});
    if (ausente)
      args.erase("janela");
    else
      args["janela"] = nullptr;
    const Json r = ok("ingerir", args);
    std::vector<std::string> campos;
    for (const auto& [nome, valor] : r.items()) campos.push_back(nome);
    // Compares the full list of names, so "registros" or "removidas" fails the test even when
    // empty.
    EXPECT_EQ(campos, (std::vector<std::string>{"conversas", "entregar", "faltando", "novas"}));
  }
}

// Adds no conversations of its own; each test writes the ones it starts from.
class GravarConversas : public BancoDeTeste {};

TEST_F(GravarConversas, PositionsNeverMoveBackAndLocalReadingCapsTheServersCount) {
  ok("gravar_conversas", {{"lista",
                           {conversa("c", {{"lastReadMessageId", 10},
                                           {"readUpToId", 8},
                                           {"deliveredUpToId", 9},
                                           {"unreadCount", 2},
                                           {"members", {{{"user", {{"id", "u"}, {"name", "U"}}}}}}})}}});
  struct Caso {
    const char* nome;
    Json c;
    Json esperado;
  };
  // The cases run in order on the same row. While the stored read position is ahead of the
  // server's, the lower count wins: 2 against 7 stays 2, then 2 against 1 becomes 1. Once the
  // server's position 12 passes 10, its count 5 is taken although it is higher than the stored 1.
  // A null position keeps the stored one.
  const std::vector<Caso> casos{
      {"lower positions keep the stored ones and the lower count",
       {{"lastReadMessageId", 4}, {"readUpToId", 2}, {"deliveredUpToId", nullptr}, {"unreadCount", 7}},
       {{"lastReadMessageId", 10}, {"readUpToId", 8}, {"deliveredUpToId", 9}, {"unreadCount", 2}}},
      {"a lower read position lowers a higher stored count to the server's",
       {{"lastReadMessageId", 4}, {"unreadCount", 1}},
       {{"lastReadMessageId", 10}, {"unreadCount", 1}}},
      {"higher positions move forward and the server's count is taken",
       {{"lastReadMessageId", 12}, {"readUpToId", 11}, {"unreadCount", 5}},
       {{"lastReadMessageId", 12}, {"readUpToId", 11}, {"deliveredUpToId", 9}, {"unreadCount", 5}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Json c = conversa("c", caso.c);
    ok("gravar_conversas", {{"lista", {c}}});
    const Json lida = ok("conversa", {{"id", "c"}});
    for (const auto& [nome, valor] : caso.esperado.items()) EXPECT_EQ(lida[nome], valor) << nome;
    EXPECT_EQ(lida["members"].size(), 1u) << "members are kept when the copy has none";
  }
}

TEST_F(GravarConversas, TheLatestMessageIsStoredAndMovesTheConversationOnlyForward) {
  ok("gravar_conversas", {{"lista", {conversa("c", {{"lastMessage", mensagem(5, "c", "u")}})}}});
  EXPECT_EQ(valor("SELECT last_message_key || '|' || last_activity_at FROM conversations"),
            "p:pub5|2026-01-01T00:00:05Z");
  // The message is stored as a row of its own and the conversation refers to it by key, so the
  // copy inside the conversation is not kept.
  EXPECT_EQ(ok("conversa", {{"id", "c"}})["lastMessage"], nullptr);
  EXPECT_EQ(contar("SELECT unread_count FROM conversations"), 0) << "not an ingest: nothing counted";

  // Message 3 is stored, which makes two rows, but it is older than 5 and does not take its place.
  ok("gravar_conversas", {{"lista", {conversa("c", {{"lastMessage", mensagem(3, "c", "u")}})}}});
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations"), "p:pub5");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM messages"), 2);

  ok("apagada", {{"conversa", "x"}, {"id", 5}, {"escopo", "me"}, {"quando", "t"}});  // hidden; conversation untouched
  // Message 3 is already stored and unchanged, yet it becomes the latest, because the check looks
  // at whether the current latest is hidden and not only at which is newer.
  ok("gravar_conversas", {{"lista", {conversa("c", {{"lastMessage", mensagem(3, "c", "u")}})}}});
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations"), "p:pub3") << "a hidden latest message gives way";

  // Without an updatedAt the activity time falls back to createdAt.
  ok("gravar_conversas", {{"lista", {conversa("novo", {{"createdAt", "c0"}, {"updatedAt", nullptr}})}}});
  EXPECT_EQ(valor("SELECT last_activity_at FROM conversations WHERE id = 'novo'"), "c0");
}

TEST_F(GravarConversas, WithAWindowTheAnswerHoldsTheLatestMessagesItStoredThere) {
  // The conversation on screen is "c". A catch-up writes its conversations before its messages: the latest message
  // stored here is one the ingest that follows finds unchanged, so only this answer can bring it to the window.
  ok("gravar_conversas", {{"lista", {conversa("c"), conversa("d")}}});
  const auto gravar = [&](Json lista, Json janela) {
    return ok("gravar_conversas", {{"lista", std::move(lista)}, {"janela", std::move(janela)}});
  };
  const Json lista{conversa("c", {{"lastMessage", mensagem(5, "c", "u")}}),
                   conversa("d", {{"lastMessage", mensagem(6, "d", "u")}})};
  EXPECT_EQ(gravar(lista, nullptr), nullptr) << "without a window the answer stays null";

  // The call without a window has already stored both messages. They must go, or the next call
  // would find them unchanged and answer no records.
  sql("DELETE FROM messages");
  const Json r = gravar(lista, "c");
  // "conversas" covers every conversation that changed, while "registros" below holds only the
  // message of the window's conversation "c".
  EXPECT_EQ(r["conversas"], Json({"c", "d"}));
  ASSERT_EQ(r["registros"].size(), 1u) << r.dump();
  EXPECT_EQ(r["registros"][0], ok("mensagens", {{"conversa", "c"}})[0]) << "not the record a reread gives";
  EXPECT_EQ(r["removidas"], Json::array());

  const Json outraVez = gravar(lista, "c");
  EXPECT_EQ(outraVez["conversas"], Json::array());
  EXPECT_EQ(outraVez["registros"], Json::array());
  const Json ingerido =
      ok("ingerir", {{"msgs", {mensagem(5, "c", "u")}}, {"eu", "eu"}, {"fonte", "sync"}, {"janela", "c"}});
  EXPECT_EQ(ingerido["registros"], Json::array()) << "the ingest finds it unchanged";

  // Sets up the stale row case for a conversation write: u:cm1 comes from the client and p:pub7
  // from an ingest without a client id. The latest message then carries both id 7 and "cm1", keeps
  // p:pub7 and removes u:cm1.
  sql("DELETE FROM messages");
  ok("inserir_local", {{"mensagem",
                        {{"key", "u:cm1"},
                         {"clientMessageId", "cm1"},
                         {"conversationId", "c"},
                         {"senderId", "u"},
                         {"localStatus", "SENDING"},
                         {"createdAt", "2026-01-05"}}}});
  ok("ingerir", {{"msgs", {mensagem(7, "c", "u")}}, {"eu", "eu"}, {"fonte", "sync"}});
  const Json velha =
      gravar({conversa("c", {{"lastMessage", mensagem(7, "c", "u", {{"clientMessageId", "cm1"}})}})}, "c");
  EXPECT_EQ(velha["removidas"], Json({"u:cm1"})) << "a stale row the latest message replaced";
}

TEST_F(GravarConversas, AFailureLeavesTheWholeListUnwritten) {
  ok("gravar_conversas", {{"lista", {conversa("a", {{"title", "A"}})}}});
  const std::string antes = fotografia();
  // Only the last conversation of the list fails. By then "a" has a new title and "b" has brought
  // a message, so the comparison with the snapshot covers an update, an insert and a message that
  // must all be undone.
  sql("CREATE TEMP TRIGGER falhar BEFORE INSERT ON conversations WHEN NEW.id = 'c' "
      "BEGIN SELECT RAISE(ABORT, 'sem espaço'); END");
  auto r = chamar(
      "gravar_conversas",
      {{"lista",
        {conversa("a", {{"title", "A2"}}), conversa("b", {{"lastMessage", mensagem(1, "b", "u")}}), conversa("c")}}});
  EXPECT_EQ(r.error(), "sem espaço");
  EXPECT_EQ(fotografia(), antes);
}

}  // namespace
}  // namespace dz::teste
