// Own unsent rows and local edits: outbox rows, deletions, reactions, conversation patches, read positions, leaving
// and clearing.
#include <gtest/gtest.h>

#include "store/banco_de_teste.hpp"

namespace dz::teste {
namespace {

// Builds an unsent row. The key is "eu:" plus the client id, so cliente "a" is stored and looked
// up as "eu:a". The null id means there is no server id, and PENDING is the status the outbox
// queries look for. Fields in extra overwrite these defaults by name, which is how tests vary
// status, visibility or the client-only "envio".
Json local(const std::string& cliente, const std::string& conversa, const std::string& criada, Json extra = {}) {
  Json m{
      {"key", "eu:" + cliente}, {"clientMessageId", cliente},       {"conversationId", conversa}, {"senderId", "eu"},
      {"type", "TEXT"},         {"content", "rascunho " + cliente}, {"localStatus", "PENDING"},   {"createdAt", criada},
      {"id", nullptr}};
  // The default extra is a null Json, not an empty object, and update throws when given null, so
  // the type check has to stay.
  if (extra.is_object()) m.update(extra);
  return m;
}

class LinhasLocais : public BancoComDuasConversas {
 protected:
  // Returns the key stored as the latest message of a conversation, with "-" in place of NULL. An
  // empty latest slot can therefore be told apart from a key.
  std::string ultima(const std::string& c = "c") {
    return valor("SELECT COALESCE(last_message_key, '-') FROM conversations WHERE id = '" + c + "'");
  }
  // Keeps the order of the list, so comparing the result with a vector checks sorting as well as
  // membership.
  std::vector<std::string> chaves(const Json& lista) {
    std::vector<std::string> resultado;
    for (const auto& m : lista) resultado.push_back(m["key"]);
    return resultado;
  }
};

TEST_F(LinhasLocais, AnUnsentRowIsStoredUnchangedReplacedByKeyAndBecomesTheLatest) {
  // This message from "outro" provides the unread count of 1 checked at the end. The local row
  // inserted afterwards must not raise it to 2.
  ingerir({mensagem(9, "c", "outro")});
  ok("inserir_local", {{"mensagem", local("a", "c", "2026-01-01T00:00:00Z", {{"envio", {{"p", 1}}}})}});
  // Same client id, so same key "eu:a": the second insert must overwrite the first. One row
  // remains and its "envio" holds p = 2, not 1.
  ok("inserir_local", {{"mensagem", local("a", "c", "2026-01-01T00:00:00Z", {{"envio", {{"p", 2}}}})}});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM messages WHERE key = 'eu:a'"), 1);
  const Json pendentes = ok("pendentes");
  ASSERT_EQ(pendentes.size(), 1u);
  EXPECT_EQ(pendentes[0]["envio"], (Json{{"p", 2}}));
  EXPECT_EQ(ultima(), "eu:a") << "an unsent row sorts after every server message";
  EXPECT_EQ(contar("SELECT unread_count FROM conversations WHERE id = 'c'"), 1) << "not counted as unread";
}

TEST_F(LinhasLocais, StatusChangesOnlyTouchRowsWithoutAServerId) {
  // Sender "eu" and client id "srv" give this row the key "eu:srv", the same shape as a local key.
  // It differs from an unsent row by having server id 5, and that is what must shield it from
  // status_local.
  ingerir({mensagem(5, "c", "eu", {{"clientMessageId", "srv"}})});
  ok("inserir_local", {{"mensagem", local("a", "c", "t1")}});
  struct Caso {
    const char* chave;
    Json status;
    std::string coluna;  // local_status afterwards, "-" for NULL, "" for no row
  };
  // The cases share one store and run in order: "eu:a" goes from PENDING to FAILED and then to
  // NULL. The last case has to stay last, because the check after the loop relies on no row having
  // a status any more.
  for (const auto& [chave, status, coluna] : std::vector<Caso>{{"eu:a", "FAILED", "FAILED"},
                                                               {"eu:srv", "FAILED", "-"},
                                                               {"ninguem", "FAILED", ""},
                                                               {"eu:a", nullptr, "-"}}) {
    // The answer is null whether or not a row was changed, so a caller can't learn from it that
    // the key was unknown. The column has to be read to see the effect.
    EXPECT_EQ(ok("status_local", {{"chave", chave}, {"status", status}}), nullptr);
    EXPECT_EQ(valor(std::string("SELECT COALESCE(local_status, '-') FROM messages WHERE key = '") + chave + "'"),
              coluna)
        << chave;
  }
  EXPECT_EQ(ok("pendentes"), Json::array()) << "a row without status is not pending";
}

TEST_F(LinhasLocais, RemovingDeletesOnlyUnsentRowsAndLeavesTheLatestKeyDangling) {
  ingerir({mensagem(5, "c", "eu", {{"clientMessageId", "srv"}})});
  ok("inserir_local", {{"mensagem", local("a", "c", "t1")}});
  // Of the three removals only "eu:a" takes effect: "eu:srv" has a server id and "ninguem" matches
  // no row. Neither of those is an error.
  ok("remover_local", {{"chave", "eu:srv"}});
  ok("remover_local", {{"chave", "eu:a"}});
  ok("remover_local", {{"chave", "ninguem"}});
  EXPECT_EQ(valor("SELECT group_concat(key) FROM messages"), "eu:srv");
  // remover_local does not recompute the latest key, so it still names the deleted "eu:a". Readers
  // must cope with a key that has no row, and conversas does so by giving a null lastLocal.
  EXPECT_EQ(ultima(), "eu:a");
  EXPECT_EQ(ok("conversas")[0]["lastLocal"], nullptr);
}

TEST_F(LinhasLocais, PendingRowsComeFromEveryConversationOldestFirst) {
  ok("inserir_local", {{"mensagem", local("b", "d", "2026-01-02")}});
  // FAILED and hidden together: neither may keep an unsent row out of pendentes.
  ok("inserir_local", {{"mensagem", local("a", "c", "2026-01-03", {{"localStatus", "FAILED"}, {"hidden", true}})}});
  ok("inserir_local", {{"mensagem", local("c", "c", "2026-01-01", {{"localStatus", "SENDING"}})}});
  // A server message has no local status, so it must not show up among the pending rows.
  ingerir({mensagem(5, "c", "eu")});
  // Insertion order was b, a, c, while creation dates run c (01-01), b (01-02), a (01-03). The
  // expected list can therefore only come from sorting by date across both conversations.
  EXPECT_EQ(chaves(ok("pendentes")), (std::vector<std::string>{"eu:c", "eu:b", "eu:a"}));
}

TEST_F(LinhasLocais, DeletingForMeHidesTheRowAndHandsTheLatestSlotBack) {
  ingerir({mensagem(1, "c", "outro"), mensagem(2, "c", "outro"), mensagem(3, "c", "outro")});
  ASSERT_EQ(ultima(), "p:pub3");
  // Scope "me" sets the hidden flag and nothing else. The latest slot then moves from message 3 to
  // the newest one still visible, message 2.
  EXPECT_EQ(ok("apagada", {{"conversa", "c"}, {"id", 3}, {"escopo", "me"}, {"quando", "2027"}}), nullptr);
  EXPECT_EQ(ultima(), "p:pub2");
  // The three columns are joined into one text: hidden 1, "-" because deleted_at stays NULL, then
  // the untouched content "texto 3".
  EXPECT_EQ(valor("SELECT hidden || COALESCE(deleted_at, '-') || content FROM messages WHERE id = 3"), "1-texto 3");
  EXPECT_EQ(ok("mensagens", {{"conversa", "c"}, {"antesDe", nullptr}, {"limite", nullptr}}).size(), 2u);

  // The newer server copy updates the content but says nothing of the local deletion. If the merge
  // took hidden from it, the message would reappear for the user.
  ingerir({mensagem(3, "c", "outro", {{"content", "editado"}, {"updatedAt", "2030"}})});
  EXPECT_EQ(valor("SELECT hidden || content FROM messages WHERE id = 3"), "1editado")
      << "a later server copy keeps the local hiding";
}

TEST_F(LinhasLocais, DeletingForEveryoneEmptiesTheMessageAndKeepsTheFirstDeletionTime) {
  // updatedAt "2026-06" lies between the two deletion times used below. Deleting at 2026-05 must
  // not move it back, while deleting again at 2026-07 moves it forward and leaves deletedAt at
  // 2026-05.
  ingerir({mensagem(1, "c", "outro",
                    {{"attachments", {{{"id", "a"}}}}, {"reactions", {{{"e", "x"}}}}, {"updatedAt", "2026-06"}})});
  struct Passo {
    const char* quando;
    std::string deletedAt;
    std::string updatedAt;
  };
  for (const auto& [quando, deletedAt, updatedAt] :
       std::vector<Passo>{{"2026-05", "2026-05", "2026-06"}, {"2026-07", "2026-05", "2026-07"}}) {
    ok("apagada", {{"conversa", "c"}, {"id", 1}, {"escopo", "everyone"}, {"quando", quando}});
    const Json m = ok("mensagens", {{"conversa", "c"}, {"antesDe", nullptr}, {"limite", nullptr}})[0];
    EXPECT_EQ(m["deletedAt"], deletedAt);
    EXPECT_EQ(m["updatedAt"], updatedAt);
    EXPECT_EQ(m["content"], nullptr);
    EXPECT_EQ(m["attachments"], Json::array());
    EXPECT_EQ(m["reactions"], Json::array());
  }
  // Deleting an unknown id answers null and must leave the store identical, so no placeholder row
  // may be created for message 99.
  const std::string antes = fotografia();
  EXPECT_EQ(ok("apagada", {{"conversa", "c"}, {"id", 99}, {"escopo", "everyone"}, {"quando", "t"}}), nullptr);
  EXPECT_EQ(fotografia(), antes);
}

TEST_F(LinhasLocais, ReactionsAreReplacedAndAnswerTheConversation) {
  ingerir({mensagem(1, "c", "outro")});
  const std::string conversaAntes = valor("SELECT data FROM conversations WHERE id = 'c'");
  // The answer is the id of the conversation that holds the message, or null when the message is
  // unknown, as for id 2 below.
  EXPECT_EQ(ok("reacoes", {{"id", 1}, {"reacoes", {{{"emoji", "👍"}}}}}), "c");
  // The value is stored as given, without checking that it is a list. json_extract then returns a
  // JSON string as plain text, so no quotes are expected.
  EXPECT_EQ(ok("reacoes", {{"id", 1}, {"reacoes", "qualquer valor"}}), "c");
  EXPECT_EQ(valor("SELECT json_extract(data, '$.reactions') FROM messages"), "qualquer valor");
  EXPECT_EQ(ok("reacoes", {{"id", 2}, {"reacoes", Json::array()}}), nullptr);
  EXPECT_EQ(valor("SELECT data FROM conversations WHERE id = 'c'"), conversaAntes);
}

TEST_F(LinhasLocais, ConversationPatchesSetFieldsButNeverMovePositionsBack) {
  ingerir({mensagem(7, "c", "outro")});
  // Sets the starting positions, delivered 10 and read 5, that the cases below try to move.
  ok("ajustar_conversa", {{"id", "c"}, {"patch", {{"deliveredUpToId", 10}, {"readUpToId", 5}}}});
  struct Caso {
    Json patch;
    Json esperado;
  };
  // The cases build on each other. Delivered 3 is below 10 and is ignored, then 12 is taken, while
  // the non-integer "x" leaves read at 5. lastReadMessageId accepts null and then 4. A null title
  // is stored, and "sim" is not a boolean, so isPinned goes back to false.
  const std::vector<Caso> casos{
      {{{"deliveredUpToId", 3}}, {{"deliveredUpToId", 10}}},
      {{{"deliveredUpToId", 12}, {"readUpToId", "x"}}, {{"deliveredUpToId", 12}, {"readUpToId", 5}}},
      {{{"lastReadMessageId", nullptr}}, {{"lastReadMessageId", nullptr}}},
      {{{"lastReadMessageId", 4}}, {{"lastReadMessageId", 4}}},
      {{{"isPinned", true}, {"title", "Novo"}, {"leftAt", "t"}},
       {{"isPinned", true}, {"title", "Novo"}, {"leftAt", "t"}}},
      {{{"title", nullptr}, {"isPinned", "sim"}}, {{"title", nullptr}, {"isPinned", false}}},
  };
  for (const auto& [patch, esperado] : casos) {
    ok("ajustar_conversa", {{"id", "c"}, {"patch", patch}});
    const Json c = ok("conversa", {{"id", "c"}});
    // Only the fields named in esperado are compared. Inside this loop valor is the expected JSON
    // value and hides the query helper of the same name.
    for (const auto& [nome, valor] : esperado.items()) EXPECT_EQ(c[nome], valor) << patch;
  }
  // Patches must not disturb the latest message or the activity time, both still those of message
  // 7.
  EXPECT_EQ(ultima(), "p:pub7");
  EXPECT_EQ(valor("SELECT last_activity_at FROM conversations WHERE id = 'c'"), "2026-01-01T00:00:07Z");
  // Patching an unknown conversation is accepted but inserts nothing: the count stays at the
  // fixture's two.
  ok("ajustar_conversa", {{"id", "ninguem"}, {"patch", {{"title", "x"}}}});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM conversations"), 2);
}

TEST_F(LinhasLocais, MutingOrArchivingTakesAConversationOutOfTheUnreadTotal) {
  ingerir({mensagem(1, "c", "outro"), mensagem(2, "c", "outro"), mensagem(3, "d", "outro")});
  // Two unread in "c" and one in "d". Muting "c" leaves 1, and archiving "d" leaves 0.
  EXPECT_EQ(ok("total_nao_lidas"), 3);
  ok("ajustar_conversa", {{"id", "c"}, {"patch", {{"isMuted", true}}}});
  EXPECT_EQ(ok("total_nao_lidas"), 1);
  ok("ajustar_conversa", {{"id", "d"}, {"patch", {{"isArchived", true}}}});
  EXPECT_EQ(ok("total_nao_lidas"), 0);
}

TEST_F(LinhasLocais, ReadingMovesOnlyForwardAndNeverRaisesTheCount) {
  struct Caso {
    const char* nome;
    std::int64_t lidaAntes;
    std::int64_t naoLidasAntes;
    std::int64_t ate;
    std::int64_t lida;
    std::int64_t naoLidas;
  };
  // Messages 1..6 from someone else; 7 own; 8 system; 9 hidden.
  const std::vector<Caso> casos{
      {"partial read counts what is left", 0, 6, 3, 3, 3},
      {"the stored count caps the recount", 0, 2, 3, 3, 2},
      {"a lower position keeps the stored one", 5, 4, 2, 5, 1},
      {"reading up to the newest stored id clears, own, system and hidden included", 0, 6, 9, 9, 0},
      {"reading past it clears too", 0, 6, 50, 50, 0},
      {"up to the last counted message leaves nothing to count", 0, 6, 6, 6, 0},
  };
  ingerir({mensagem(1, "c", "o"), mensagem(2, "c", "o"), mensagem(3, "c", "o"), mensagem(4, "c", "o"),
           mensagem(5, "c", "o"), mensagem(6, "c", "o"), mensagem(7, "c", "eu"),
           mensagem(8, "c", "o", {{"type", "SYSTEM"}}), mensagem(9, "c", "o")});
  // Hides message 9, so it is the newest stored id yet must not be counted as unread.
  ok("apagada", {{"conversa", "c"}, {"id", 9}, {"escopo", "me"}, {"quando", "t"}});
  // The new position is the higher of the stored and requested ones, and the count is the smaller
  // of the stored count and what remains above it. From 0 with ate 3, messages 4, 5 and 6 remain,
  // giving 3, or 2 if only 2 were stored. From 5 with ate 2 the position stays 5 and only message
  // 6 remains, giving 1.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Written straight to the row so that each case starts from its own state and not from where
    // the previous one ended.
    sql("UPDATE conversations SET last_read_message_id = " + std::to_string(caso.lidaAntes) +
        ", unread_count = " + std::to_string(caso.naoLidasAntes) + " WHERE id = 'c'");
    EXPECT_EQ(ok("minha_leitura", {{"conversa", "c"}, {"ate", caso.ate}, {"eu", "eu"}}), nullptr);
    const Json c = ok("conversa", {{"id", "c"}});
    EXPECT_EQ(c["lastReadMessageId"], caso.lida);
    EXPECT_EQ(c["unreadCount"], caso.naoLidas);
  }
  EXPECT_EQ(ok("minha_leitura", {{"conversa", "ninguem"}, {"ate", 1}, {"eu", "eu"}}), nullptr);
}

TEST_F(LinhasLocais, LeavingMarksEachKnownConversation) {
  // The unknown id sits between two known ones, which shows that it is skipped without stopping
  // the rest of the list.
  ok("marcar_saida", {{"ids", {"c", "ninguem", "d"}}, {"quando", "2026-03-01"}});
  EXPECT_EQ(valor("SELECT group_concat(left_at) FROM conversations"), "2026-03-01,2026-03-01");
  EXPECT_EQ(ok("conversa", {{"id", "d"}})["leftAt"], "2026-03-01");
}

TEST_F(LinhasLocais, ClearingKeepsUnsentRowsAndTheyBecomeTheLatest) {
  ingerir({mensagem(1, "c", "o"), mensagem(2, "c", "o"), mensagem(3, "c", "o"), mensagem(4, "d", "o")});
  // The limit is inclusive: messages 1 and 2 go, 3 stays. Message 4 belongs to "d" and must
  // survive even the later limit of 100.
  ok("limpar_ate", {{"conversa", "c"}, {"ate", 2}});
  EXPECT_EQ(valor("SELECT group_concat(id) FROM (SELECT id FROM messages ORDER BY id)"), "3,4");
  EXPECT_EQ(ultima(), "p:pub3");
  EXPECT_EQ(contar("SELECT unread_count FROM conversations WHERE id = 'c'"), 3) << "not recounted";

  ok("inserir_local", {{"mensagem", local("a", "c", "t")}});
  // Inserting the local row made it the latest, so the slot is put back to message 3 by hand.
  // Otherwise the next check would pass even if limpar_ate never recomputed it.
  sql("UPDATE conversations SET last_message_key = 'p:pub3' WHERE id = 'c'");
  ok("limpar_ate", {{"conversa", "c"}, {"ate", 3}});
  EXPECT_EQ(ultima(), "eu:a");
  ok("remover_local", {{"chave", "eu:a"}});
  // With the unsent row removed as well, "c" has no messages left and its latest key becomes NULL.
  ok("limpar_ate", {{"conversa", "c"}, {"ate", 100}});
  EXPECT_EQ(ultima(), "-");
  EXPECT_EQ(ultima("d"), "p:pub4");
}

TEST_F(LinhasLocais, AFailedEditLeavesTheStoreAsItWas) {
  ingerir({mensagem(1, "c", "o"), mensagem(2, "c", "o")});
  const std::string antes = fotografia();
  // Makes updates of conversations fail in a chosen place. An update that leaves left_at NULL is
  // aborted at once. marcar_saida sets left_at, so its update of "c" passes and the one of "d"
  // aborts, which shows that the change to "c" is rolled back too.
  sql("CREATE TEMP TRIGGER falhar BEFORE UPDATE ON conversations WHEN NEW.id = 'd' OR NEW.left_at IS NULL "
      "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  const std::vector<std::pair<std::string, Json>> comandos{
      {"inserir_local", {{"mensagem", local("a", "c", "t")}}},
      {"apagada", {{"conversa", "c"}, {"id", 2}, {"escopo", "me"}, {"quando", "t"}}},
      {"apagada", {{"conversa", "c"}, {"id", 2}, {"escopo", "everyone"}, {"quando", "t"}}},
      {"minha_leitura", {{"conversa", "c"}, {"ate", 2}, {"eu", "eu"}}},
      {"marcar_saida", {{"ids", {"c", "d"}}, {"quando", "t"}}},
      {"limpar_ate", {{"conversa", "c"}, {"ate", 2}}},
  };
  for (const auto& [nome, args] : comandos) {
    // The text given to RAISE must reach the caller as the error, and the snapshot must match, so
    // message changes may not outlive the failed conversation update.
    EXPECT_EQ(chamar(nome, args).error(), "disco cheio") << nome;
    EXPECT_EQ(fotografia(), antes) << nome;
  }
}

}  // namespace
}  // namespace dz::teste
