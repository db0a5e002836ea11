// Records: store keys, message order, the merge of a server copy with the stored one, and how rows read back.
#include "store/registros.hpp"

#include <gtest/gtest.h>

#include "store/banco_de_teste.hpp"

namespace dz::store {
namespace {

TEST(ChaveDaMensagem, PrefersSenderAndClientIdThenThePublicId) {
  struct Caso {
    Json registro;
    std::string chave;
  };
  // The client id is used only if it is a non-empty string; "" and 5 fall back to "p:" plus the
  // public id. A missing or numeric sender leaves the part before the colon empty, as in ":c1".
  // Records with nothing usable, even an array, give "p:" rather than an error.
  for (const auto& [registro, chave] : std::vector<Caso>{
           {{{"senderId", "u1"}, {"clientMessageId", "c1"}, {"publicId", "p1"}}, "u1:c1"},
           {{{"clientMessageId", "c1"}}, ":c1"},
           {{{"senderId", "u1"}, {"clientMessageId", ""}, {"publicId", "p1"}}, "p:p1"},
           {{{"senderId", "u1"}, {"clientMessageId", 5}, {"publicId", "p1"}}, "p:p1"},
           {{{"senderId", 7}, {"clientMessageId", "c1"}}, ":c1"},
           {{{"publicId", nullptr}}, "p:"},
           {Json::object(), "p:"},
           {Json::array({1, 2}), "p:"},
       }) {
    EXPECT_EQ(chaveDaMensagem(registro), chave) << registro;
  }
}

TEST(CampoInteiro, CountsOnlyIntegersThatFitSigned64Bits) {
  EXPECT_EQ(campoInteiro(Json{{"id", 9223372036854775807LL}}, "id"), 9223372036854775807LL);
  // One above the signed maximum still parses as an unsigned JSON number. It must come back as no
  // value, since a plain conversion would wrap it to a negative id.
  EXPECT_EQ(campoInteiro(Json{{"id", 9223372036854775808ULL}}, "id"), std::nullopt);
  // 1.0 is held as a floating-point number, so it is refused even though its value is whole.
  EXPECT_EQ(campoInteiro(Json{{"id", 1.0}}, "id"), std::nullopt);
  EXPECT_EQ(campoInteiro(Json{{"id", "1"}}, "id"), std::nullopt);
  // A flag needs a JSON boolean: the number 1 and the text "true" both count as off.
  EXPECT_FALSE(campoLigado(Json{{"hidden", 1}}, "hidden"));
  EXPECT_FALSE(campoLigado(Json{{"hidden", "true"}}, "hidden"));
}

TEST(CompararMensagens, ServerIdsFirstThenCreationTimeThenKey) {
  // Each record sorts strictly before the next one.
  const std::vector<Json> ordem{
      {{"id", 1}, {"createdAt", "9"}},
      {{"id", 2}, {"createdAt", "1"}},
      {{"key", "z"}},
      {{"createdAt", "2026-01-01"}},
      {{"createdAt", "2026-01-01"}, {"key", "a"}},
      {{"createdAt", "2026-01-01"}, {"key", "b"}},
      {{"createdAt", "2026-01-02"}, {"key", "a"}},
  };
  // Neighbours are compared in both directions, so a comparison that ignores the order of its
  // arguments fails. Writing i + 1 < size avoids the unsigned wrap that size - 1 has on an empty
  // list.
  for (size_t i = 0; i + 1 < ordem.size(); ++i) {
    EXPECT_LT(compararMensagens(ordem[i], ordem[i + 1]), 0) << ordem[i] << " vs " << ordem[i + 1];
    EXPECT_GT(compararMensagens(ordem[i + 1], ordem[i]), 0);
  }
  EXPECT_EQ(compararMensagens(ordem[2], ordem[2]), 0);
}

TEST(MontarMensagem, KeepsExactlyTheKnownFields) {
  // The input mixes known, misplaced and unknown fields. The name in the nested sender wins over
  // the flat "velho", and reactions that are not a list become an empty one.
  const Json m{{"id", 5},
               {"conversationId", "c"},
               {"senderId", "u"},
               {"clientMessageId", "x"},
               {"sender", {{"id", "u"}, {"name", "Ana"}, {"avatarUrl", "a.png"}}},
               {"senderName", "velho"},
               {"purged", false},
               {"inventado", 1},
               {"reactions", "não é lista"}};
  // A null pointer means there is no stored copy, so absent fields get their defaults: null for
  // status and public id, false for the flags, an empty list for local attachments.
  const Json r = montarMensagem(m, nullptr);
  EXPECT_EQ(r["key"], "u:x");
  EXPECT_EQ(r["senderName"], "Ana");
  EXPECT_EQ(r["senderAvatarUrl"], "a.png");
  EXPECT_EQ(r["reactions"], Json::array());
  EXPECT_EQ(r["localAttachments"], Json::array());
  EXPECT_EQ(r["localStatus"], nullptr);
  EXPECT_EQ(r["hidden"], false);
  EXPECT_EQ(r["isFavorite"], false);
  EXPECT_EQ(r["publicId"], nullptr);
  // These must be missing, not null: sender is flattened into senderName and senderAvatarUrl, and
  // optional fields such as poll appear only when there is something to store.
  for (const char* fora : {"sender", "purged", "inventado", "unavailable", "silent", "viewOnce", "meta", "poll"}) {
    EXPECT_FALSE(r.contains(fora)) << fora;
  }
}

TEST(MontarMensagem, MergesDeletedPurgedAndViewOnceCopiesByTheRules) {
  // The stored copy for the cases below. Its values differ from the incoming ones, so each result
  // shows which side it came from.
  const Json e{{"key", "guardada"},
               {"content", "antigo"},
               {"attachments", {{{"id", "a1"}}}},
               {"hidden", true},
               {"meta", {{"m", 1}}},
               {"sticker", "s"},
               {"topicId", 3},
               {"poll", {{"q", "?"}}},
               {"silent", true},
               {"replyTo", {{"id", 9}, {"content", "citado"}}},
               {"viewOnceOpenedBy", {"u2"}}};
  // comE decides whether the stored copy is passed in. Only the fields in esperado are checked,
  // and the text "<ausente>" there demands that the field be missing, which is different from
  // being null.
  struct Caso {
    const char* nome;
    Json m;
    bool comE;
    Json esperado;
  };
  // Deletion is decided before purging, so a record with both marks ends up empty but not
  // unavailable. A purged copy has lost its data on the way, so the stored content, attachments
  // and meta win: {"m": 1} stays over the incoming {"n": 2}. Without a stored copy, unavailable is
  // set when no content is left, except for SYSTEM messages.
  const std::vector<Caso> casos{
      {"deleted empties content and attachments and drops type-specific data",
       {{"deletedAt", "t"}, {"content", "x"}, {"attachments", {{{"id", "b"}}}}, {"meta", {{"n", 2}}}, {"live", 1}},
       true,
       {{"content", nullptr},
        {"attachments", Json::array()},
        {"meta", "<ausente>"},
        {"sticker", "<ausente>"},
        {"live", "<ausente>"},
        {"topicId", "<ausente>"},
        {"unavailable", "<ausente>"},
        {"hidden", true},
        {"key", "guardada"}}},
      {"purged over stored content keeps the old content, attachments and meta",
       {{"purged", true}, {"meta", {{"n", 2}}}},
       true,
       {{"content", "antigo"},
        {"attachments", {{{"id", "a1"}}}},
        {"meta", {{"m", 1}}},
        {"unavailable", "<ausente>"},
        {"sticker", "s"},
        {"poll", {{"q", "?"}}},
        {"silent", true}}},
      {"purged without a stored copy and nothing left is unavailable",
       {{"purged", true}, {"type", "TEXT"}},
       false,
       {{"content", nullptr}, {"unavailable", true}}},
      {"purged without a stored copy but with its own content is not unavailable",
       {{"purged", true}, {"content", "x"}},
       false,
       {{"content", "x"}, {"unavailable", "<ausente>"}}},
      {"purged SYSTEM message without a stored copy is not unavailable",
       {{"purged", true}, {"type", "SYSTEM"}},
       false,
       {{"content", nullptr}, {"unavailable", "<ausente>"}}},
      {"purged and deleted counts as deleted, not purged",
       {{"purged", true}, {"deletedAt", "t"}},
       false,
       {{"content", nullptr}, {"unavailable", "<ausente>"}}},
      {"an empty incoming attachment list keeps the stored one",
       {{"attachments", Json::array()}, {"content", "novo"}},
       true,
       {{"attachments", {{{"id", "a1"}}}}, {"content", "novo"}}},
      {"view-once takes the incoming list even when empty",
       {{"viewOnce", true}, {"attachments", Json::array()}},
       true,
       {{"attachments", Json::array()}, {"viewOnce", true}, {"viewOnceOpenedBy", {"u2"}}}},
      {"a purged reply summary keeps the stored one of the same id",
       {{"replyTo", {{"id", 9}, {"purged", true}}}},
       true,
       {{"replyTo", {{"id", 9}, {"content", "citado"}}}}},
      {"a purged reply summary of another id is taken as it comes",
       {{"replyTo", {{"id", 8}, {"purged", true}}}},
       true,
       {{"replyTo", {{"id", 8}, {"purged", true}}}}},
      {"no reply summary gives null", Json::object(), true, {{"replyTo", nullptr}}},
      {"isFavorite follows the incoming copy, hidden the stored one",
       {{"isFavorite", true}, {"hidden", false}},
       true,
       {{"isFavorite", true}, {"hidden", true}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Json r = montarMensagem(caso.m, caso.comE ? &e : nullptr);
    for (const auto& [nome, valor] : caso.esperado.items()) {
      // contains is asked first because r is const, and reading a missing key of a const Json
      // object with [] is undefined behaviour.
      EXPECT_EQ(r.contains(nome) ? r[nome] : Json("<ausente>"), valor) << nome;
    }
  }
}

// Purging normally keeps the stored content, but here that is just the null of an unavailable
// copy. The content from the server must win and the unavailable mark must go, or the message
// would stay blank.
TEST(MontarMensagem, AStoredUnavailableCopyDoesNotLendItsContent) {
  const Json e{{"key", "k"}, {"content", nullptr}, {"unavailable", true}};
  const Json r = montarMensagem(Json{{"purged", true}, {"content", "servidor"}}, &e);
  EXPECT_EQ(r["content"], "servidor");
  EXPECT_FALSE(r.contains("unavailable"));
}

using Registros = teste::BancoDeTeste;

TEST_F(Registros, MessageRowsReadBackWithTheColumnsOverlaid) {
  // Type, updatedAt and hidden are left out on purpose. The columns must then hold TEXT, the
  // creation time and 0.
  ok("inserir_local", {{"mensagem",
                        {{"key", "eu:c1"},
                         {"conversationId", "c"},
                         {"senderId", "eu"},
                         {"localStatus", "PENDING"},
                         {"envio", {{"progresso", 3}}},
                         {"createdAt", "2026-01-01T00:00:00Z"}}}});
  EXPECT_EQ(valor("SELECT type || '|' || updated_at || '|' || hidden FROM messages"), "TEXT|2026-01-01T00:00:00Z|0");
  // Makes the JSON and the columns disagree. On reading, the columns win: the status is still
  // PENDING and hidden still false, while the favourite flag set only in the column shows up.
  // json('true') is needed to store a boolean instead of a text.
  sql("UPDATE messages SET data = json_set(data, '$.localStatus', 'FAILED', '$.hidden', json('true')), "
      "is_favorite = 1");
  Json lida = ok("pendentes")[0];
  EXPECT_EQ(lida["localStatus"], "PENDING");
  EXPECT_EQ(lida["hidden"], false);
  EXPECT_EQ(lida["isFavorite"], true);
  EXPECT_EQ(lida["envio"], (Json{{"progresso", 3}})) << "client-only fields survive";

  // Data that doesn't parse is treated as an empty object, so the row still comes back with its
  // three column values and doesn't break the whole list.
  sql("UPDATE messages SET data = 'isto não é json'");
  EXPECT_EQ(ok("pendentes"), (Json::array({{{"localStatus", "PENDING"}, {"hidden", false}, {"isFavorite", true}}})));
  sql("UPDATE messages SET data = '[1,2]'");
  EXPECT_EQ(ok("pendentes"), (Json::array({Json::array({1, 2})}))) << "non-objects come back unchanged";
}

TEST_F(Registros, ConversationRowsFollowTheRecordRules) {
  // Covers the fallbacks: -3 unread becomes 0, "sim" is not a boolean and gives 0, the numeric
  // title becomes NULL and a missing type becomes DIRECT. The last two records have no text id and
  // are skipped without failing the save.
  ok("gravar_conversas",
     {{"lista",
       {{{"id", "c1"}, {"unreadCount", -3}, {"isPinned", "sim"}, {"lastMessage", nullptr}, {"title", 5}},
        {{"id", "c2"}, {"type", "GROUP"}, {"unreadCount", 4}, {"isMuted", true}, {"leftAt", "t"}},
        {{"type", "sem id"}},
        {{"id", 3}}}}});
  EXPECT_EQ(valor("SELECT group_concat(id || ':' || type || ':' || unread_count || ':' || is_pinned || ':' || "
                  "is_muted || ':' || COALESCE(title, '-') || ':' || COALESCE(left_at, '-'), ' ') FROM "
                  "(SELECT * FROM conversations ORDER BY id)"),
            "c1:DIRECT:0:0:0:-:- c2:GROUP:4:0:1:-:t");
  const Json c1 = ok("conversa", {{"id", "c1"}});
  EXPECT_EQ(c1["lastMessage"], nullptr);
  EXPECT_EQ(c1["unreadCount"], 0);
  EXPECT_EQ(c1["isPinned"], false) << "the column is the truth";

  // With unreadable JSON the answer consists of the columns alone. Title and type are not among
  // the overlaid fields, so they are missing here although their columns exist.
  sql("UPDATE conversations SET data = 'x{', is_archived = 1, read_up_to_id = 12 WHERE id = 'c2'");
  EXPECT_EQ(ok("conversa", {{"id", "c2"}}), (Json{{"isPinned", false},
                                                  {"isArchived", true},
                                                  {"isMuted", true},
                                                  {"unreadCount", 4},
                                                  {"lastReadMessageId", nullptr},
                                                  {"deliveredUpToId", nullptr},
                                                  {"readUpToId", 12},
                                                  {"leftAt", "t"}}));
  EXPECT_EQ(ok("conversa", {{"id", "nenhuma"}}), nullptr);
}

TEST_F(Registros, UsersAreMergedAsJsonMergePatches) {
  // Saves the same conversation with a new member list, so successive calls merge into the users
  // stored by the earlier ones.
  const auto gravar = [&](Json membros) {
    ok("gravar_conversas", {{"lista", {{{"id", "c"}, {"members", std::move(membros)}}}}});
  };
  // Of these four members only u1 ends up in usuarios: u2 has no name, u3 has a null one and u4
  // carries just a userId.
  gravar({{{"user", {{"id", "u1"}, {"name", "Ana"}, {"avatarUrl", "a.png"}, {"username", "ana"}}}},
          {{"user", {{"id", "u2"}}}},
          {{"user", {{"id", "u3"}, {"name", nullptr}}}},
          {{"userId", "u4"}}});
  // A field absent from the new copy keeps its stored value, so the avatar and username survive
  // the change of name.
  gravar({{{"user", {{"id", "u1"}, {"name", "Ana B"}}}}});
  EXPECT_EQ(ok("usuarios"),
            (Json::array({{{"id", "u1"}, {"name", "Ana B"}, {"avatarUrl", "a.png"}, {"username", "ana"}}})));
  // An explicit null removes the field, as a JSON merge patch does: avatarUrl disappears instead
  // of being stored as null.
  gravar({{{"user", {{"id", "u1"}, {"name", "Ana B"}, {"avatarUrl", nullptr}}}}});
  EXPECT_EQ(ok("usuarios"), (Json::array({{{"id", "u1"}, {"name", "Ana B"}, {"username", "ana"}}})));

  sql("INSERT INTO users VALUES ('u9', 'X', 'quebrado')");
  EXPECT_EQ(ok("usuarios").size(), 1u) << "unparsable users are left out";
}

}  // namespace
}  // namespace dz::store
