// History archives built here with libsodium and zlib, imported into a real store, some through a real server.
#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <array>
#include <set>

#include "apoio/comandos_de_teste.hpp"
#include "apoio/gzip.hpp"
#include "apoio/servidor_http.hpp"
#include "store/conexao.hpp"
#include "store/historico.hpp"

namespace dz {
namespace {

using teste::gzip;

using teste::PedidoRecebido;
using teste::RespostaDeTeste;

// Wraps a text as a failed result so that a whole answer, success or error, can be compared in one
// EXPECT_EQ.
Resultado<Json> erro(const std::string& texto) { return std::unexpected(texto); }

using Bytes = std::array<unsigned char, 32>;

// The encoded length that libsodium gives counts the closing NUL: 32 bytes need 43 characters, so
// the buffer has 44 and is cut back to 43 after encoding.
std::string base64url(const unsigned char* dados, std::size_t tamanho) {
  std::string texto(sodium_base64_ENCODED_LEN(tamanho, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(texto.data(), texto.size(), dados, tamanho, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  texto.resize(std::strlen(texto.c_str()));
  return texto;
}

// "TMB1", the nonce, then the ciphertext and its tag.
std::string cifrar(std::string_view claro, const Bytes& chave) {
  // A fresh nonce for each archive, since reusing one with the same key breaks this cipher. Two
  // archives of the same document therefore differ in their bytes.
  std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce;
  randombytes_buf(nonce.data(), nonce.size());
  std::string arquivo = "TMB1" + std::string(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  // The tag is appended to the ciphertext, so the buffer is 16 bytes longer than the plaintext.
  std::string cifrado(claro.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long tamanho = 0;
  // No additional data is passed, so the tag does not cover "TMB1"; a wrong magic has to be caught
  // by a check of its own.
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(cifrado.data()), &tamanho,
                                             reinterpret_cast<const unsigned char*>(claro.data()), claro.size(),
                                             nullptr, 0, nullptr, nonce.data(), chave.data());
  return arquivo + cifrado;
}

// A complete text message whose fields follow from its id: 3 gives "p3", "c3", the key "u2:c3" and
// the date 2026-01-04. Up to id 8 a higher id is also a later date, which the tests on a
// conversation's latest message rely on. The remainder by 9 keeps the day to one digit.
Json mensagem(std::int64_t id, const std::string& conversa, Json extra = Json::object()) {
  Json m{{"id", id},
         {"publicId", "p" + std::to_string(id)},
         {"conversationId", conversa},
         {"senderId", "u2"},
         {"clientMessageId", "c" + std::to_string(id)},
         {"type", "TEXT"},
         {"content", "olá " + std::to_string(id)},
         {"createdAt", "2026-01-0" + std::to_string(1 + id % 9) + "T10:00:00Z"},
         {"key", "u2:c" + std::to_string(id)}};
  // Fields in extra replace those above. A nullptr leaves the field present with the value null;
  // it does not remove it.
  m.update(extra);
  return m;
}

// Gives each test an open account "eu", a random archive key and the steps to build an archive and
// import it. Most tests call the import with bytes in hand; the last ones go through the command
// and a local server.
class HistoricoTest : public teste::ComandosDeTeste {
 protected:
  void SetUp() override {
    // libsodium must be initialised before its other functions are used. It returns 1 when that
    // was done already, so anything from 0 up is accepted.
    ASSERT_GE(sodium_init(), 0);
    randombytes_buf(chave.data(), chave.size());
    abrirConta();
  }
  std::string textoDaChave() const { return base64url(chave.data(), chave.size()); }
  // The smallest envelope the import accepts for this account. Extra replaces its top-level
  // fields, which is how the tests make a document with a wrong version or owner.
  Json documento(Json mensagens, Json extra = Json::object()) const {
    Json d{{"app", "dovuro-zezirezov"}, {"v", 1}, {"userId", "eu"}, {"messages", std::move(mensagens)}};
    d.update(extra);
    return d;
  }
  // Serialises, compresses and then encrypts, so the import has to undo the steps in the opposite
  // order.
  std::string arquivo(const Json& doc) const { return cifrar(gzip(doc.dump()), chave); }
  Resultado<Json> importar(std::string_view bytes, std::string_view chaveUsada) {
    return store::importarBytes(estado, bytes, chaveUsada, "eu");
  }
  Resultado<Json> importar(std::string_view bytes) { return importar(bytes, textoDaChave()); }
  // First column of the first row, as text. A query without rows gives "(nenhuma)" and a failure
  // gives its message, so a mismatch in a test shows what happened without a separate check.
  std::string valor(const std::string& sql) {
    auto lido = estado.comBanco([&](store::Conexao& c) -> Resultado<std::string> {
      auto s = c.preparar(sql);
      if (!s) return falha(s.error());
      auto linha = s->proxima();
      if (!linha) return falha(linha.error());
      return *linha ? s->texto(0) : std::string("(nenhuma)");
    });
    return lido ? *lido : "erro: " + lido.error();
  }
  // One text with the contents of messages and conversations and the number of users, for
  // comparing the store before and after. GROUP_CONCAT over no rows is NULL and would turn the
  // whole expression into NULL, hence the IFNULL; an empty store reads "0/ | 0/ | 0".
  std::string fotografia() {
    return valor("SELECT COUNT(*) || '/' || IFNULL(GROUP_CONCAT(key || '=' || data), '') FROM messages") + " | " +
           valor("SELECT COUNT(*) || '/' || IFNULL(GROUP_CONCAT(id || '=' || data), '') FROM conversations") + " | " +
           valor("SELECT COUNT(*) FROM users");
  }

  Bytes chave{};
};

TEST_F(HistoricoTest, NewKeysAre43UrlSafeCharactersAndNeverRepeat) {
  std::set<std::string> vistas;
  for (int i = 0; i < 20; ++i) {
    const auto chaveNova = chamar("nova_chave_historico");
    ASSERT_TRUE(chaveNova && chaveNova->is_string());
    const auto texto = chaveNova->get<std::string>();
    // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters without padding.
    EXPECT_EQ(texto.size(), 43u);
    EXPECT_EQ(texto.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    vistas.insert(texto);
  }
  EXPECT_EQ(vistas.size(), 20u);
}

TEST_F(HistoricoTest, KeyIsTrimmedButOtherwiseStrict) {
  const std::string bytes = arquivo(documento(Json::array()));
  EXPECT_TRUE(importar(bytes, " " + textoDaChave() + "\n"));
  std::string ultimoComBitsSobrando = textoDaChave();
  // The last character carries 2 spare bits that must be zero; "B" and "C" each set one.
  ultimoComBitsSobrando.back() = ultimoComBitsSobrando.back() == 'B' ? 'C' : 'B';
  // In order: padding, a key one byte short (42 characters), one too long (45), spare bits set,
  // nothing at all, and the right length in a character that belongs to the standard alphabet but
  // not to the URL-safe one.
  const std::string recusadas[] = {
      textoDaChave() + "=", base64url(chave.data(), 31), base64url(chave.data(), 32) + "AA", ultimoComBitsSobrando, "",
      std::string(43, '+'),
  };
  for (const auto& recusada : recusadas)
    EXPECT_EQ(importar(bytes, recusada), erro("Chave do histórico inválida")) << recusada;
}

TEST_F(HistoricoTest, DamagedOrForeignArchivesAreRefusedWithTheirTextsAndTouchNothing) {
  const std::string bom = arquivo(documento({mensagem(1, "c1")}));
  // Flips one bit at a position. The nonce takes bytes 4 to 27 and the ciphertext starts at 28, so
  // 10 hits the nonce, 30 the ciphertext and the last byte the tag.
  auto virado = [&](std::size_t posicao) {
    std::string copia = bom;
    copia[posicao] = static_cast<char>(copia[posicao] ^ 0x01);
    return copia;
  };
  Bytes outra;
  randombytes_buf(outra.data(), outra.size());
  const std::string antes = fotografia();
  // The texts follow the stages of the import: size and magic, then the tag, then inflation and
  // parsing, then the envelope, then the owner. Each case is valid up to the stage it tests, so a
  // changed order of checks shows up as a different text.
  const struct {
    const char* nome;
    std::string bytes;
    const char* texto;
  } casos[] = {
      {"43 bytes", bom.substr(0, 43), "Arquivo do histórico inválido"},
      {"wrong magic", "TMB2" + bom.substr(4), "Arquivo do histórico inválido"},
      {"flipped nonce", virado(10), "O histórico não abriu com a chave deste computador"},
      {"flipped ciphertext", virado(30), "O histórico não abriu com a chave deste computador"},
      {"flipped tag", virado(bom.size() - 1), "O histórico não abriu com a chave deste computador"},
      {"other key", cifrar(gzip(documento(Json::array()).dump()), outra),
       "O histórico não abriu com a chave deste computador"},
      {"44 bytes, empty plaintext", cifrar("", chave), "Histórico corrompido"},
      {"not gzip", cifrar(documento(Json::array()).dump(), chave), "Histórico corrompido"},
      {"truncated gzip", cifrar(gzip(documento(Json::array()).dump()).substr(0, 20), chave), "Histórico corrompido"},
      {"not JSON", cifrar(gzip("{\"app\":"), chave), "Histórico corrompido"},
      {"nested 100 000 deep", cifrar(gzip(std::string(100'000, '[') + std::string(100'000, ']')), chave),
       "Histórico corrompido"},
      {"wrong app", arquivo(documento(Json::array(), {{"app", "outro"}})), "Histórico em formato desconhecido"},
      {"v 2", arquivo(documento(Json::array(), {{"v", 2}})), "Histórico em formato desconhecido"},
      {"v as text", arquivo(documento(Json::array(), {{"v", "1"}})), "Histórico em formato desconhecido"},
      {"messages not a list", arquivo(documento(Json::object())), "Histórico em formato desconhecido"},
      {"not an object", cifrar(gzip("[1]"), chave), "Histórico em formato desconhecido"},
      {"another user", arquivo(documento({mensagem(1, "c1")}, {{"userId", "outro"}})),
       "Este histórico é de outra conta"},
      {"no user", arquivo(documento({mensagem(1, "c1")}, {{"userId", nullptr}})), "Este histórico é de outra conta"},
  };
  // 4 bytes of magic, 24 of nonce and 16 of tag make 44, the size of an archive with nothing
  // inside. That is why 43 bytes fail on size and 44 get as far as inflation.
  EXPECT_EQ(cifrar("", chave).size(), 44u);
  for (const auto& caso : casos) EXPECT_EQ(importar(caso.bytes), erro(caso.texto)) << caso.nome;
  // Compared once after all the cases, so a row left behind by one of them is noticed here.
  EXPECT_EQ(fotografia(), antes);

  // Brackets inside texts are not nesting.
  const auto colchetes =
      importar(arquivo(documento({mensagem(1, "c1", {{"content", std::string(300, '[') + "\\\""}})})));
  // The text also ends in a backslash and a quote, both escaped in the JSON. A nesting count that
  // lost track of escapes would see the text end too soon and go on to misread the rest.
  ASSERT_TRUE(colchetes) << colchetes.error();
  EXPECT_EQ((*colchetes)["mensagens"], 1);

  // Deleting the account's database also closes the store, so an archive that is otherwise good
  // now has nowhere to go.
  ASSERT_TRUE(chamar("banco_apagar", {{"usuario", "eu"}}));
  EXPECT_EQ(importar(bom), erro("Banco local ainda não foi aberto"));
}

TEST_F(HistoricoTest, ImportFillsGapsRepairsUnavailableMessagesAndNeverOverwritesTheRest) {
  // The store starts with its own version of c1 and of messages 1 and 2, the second purged by the
  // server, so that the archive meets a good copy, a repairable one and gaps.
  ASSERT_TRUE(chamar("gravar_conversas", {{"lista", {{{"id", "c1"}, {"type", "GROUP"}, {"title", "guardada"}}}}}));
  ASSERT_TRUE(
      chamar("ingerir", {{"msgs",
                          {mensagem(1, "c1", {{"content", "do servidor"}}),
                           mensagem(2, "c1", {{"content", nullptr}, {"purged", true}, {"clientMessageId", "x2"}})}},
                         {"eu", "eu"},
                         {"aberta", nullptr},
                         {"fonte", "sync"}}));
  // Read from the store instead of being written out here, since the test needs the key to stay
  // the same and not to have a certain value.
  const auto chaveGuardada = valor("SELECT key FROM messages WHERE id = 2");
  // Confirms that the purged message was stored as unavailable, the state that allows the import
  // to replace it.
  ASSERT_EQ(valor("SELECT json_extract(data, '$.unavailable') FROM messages WHERE id = 2"), "1");

  // Message 1 conflicts with a good copy, 2 can repair one and arrives with another key, 3 carries
  // local fields, 4 and 5 lack a key, and the last two entries cannot be stored as messages.
  const Json doc = documento(
      {mensagem(1, "c1", {{"content", "do arquivo"}}),
       mensagem(2, "c1", {{"content", "reparada"}, {"key", "outra-chave"}}),
       mensagem(3, "c2", {{"localStatus", "PENDING"}, {"localAttachments", {{{"id", "a"}}}}, {"unavailable", false}}),
       mensagem(4, "c2", {{"key", nullptr}}), mensagem(5, "c2", {{"key", nullptr}, {"senderId", "u3"}}),
       Json{{"content", "sem id"}, {"key", "k-sem-id"}}, Json("nem objeto")},
      {{"conversations",
        {{{"id", "c1"}, {"title", "do arquivo"}},
         {{"id", "c2"}, {"type", "DIRECT"}, {"unreadCount", 2}},
         {{"title", "sem id"}}}},
       {"users", {{{"id", "u2"}, {"name", "Ana"}}, {{"id", "u3"}, {"name", "Bia"}}}}});
  const std::string bytes = arquivo(doc);
  // Four messages are the repaired 2 and the new 3, 4 and 5; 1 is kept as it was and the two
  // malformed entries are skipped without failing the import. The one conversation is c2, as c1
  // exists and the third has no id.
  EXPECT_EQ(importar(bytes), Resultado<Json>(Json{{"mensagens", 4}, {"conversas", 1}}));

  EXPECT_EQ(valor("SELECT json_extract(data, '$.content') FROM messages WHERE id = 1"), "do servidor");
  // The row keeps its key although the archive brought "outra-chave": c1 refers to its last
  // message by key, and a changed one would leave that reference pointing at nothing.
  EXPECT_EQ(valor("SELECT key FROM messages WHERE id = 2"), chaveGuardada);
  EXPECT_EQ(valor("SELECT json_extract(data, '$.key') FROM messages WHERE id = 2"), chaveGuardada)
      << "the stored record carries the row's key too";
  EXPECT_EQ(valor("SELECT json_extract(data, '$.content') FROM messages WHERE id = 2"), "reparada");
  EXPECT_EQ(valor("SELECT json_type(data, '$.unavailable') IS NULL FROM messages WHERE id = 2"), "1");
  // Sending status and local attachments are not taken over from the archive: PENDING becomes NULL
  // and the list is emptied.
  EXPECT_EQ(valor("SELECT IFNULL(local_status, 'nulo') || ' ' || json_extract(data, '$.localAttachments') "
                  "FROM messages WHERE id = 3"),
            "nulo []");
  EXPECT_EQ(valor("SELECT key FROM messages WHERE id = 4"), "u2:c4") << "a record without key gets its store key";
  EXPECT_EQ(valor("SELECT key FROM messages WHERE id = 5"), "u3:c5");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM messages WHERE id IS NULL"), "0");
  EXPECT_EQ(valor("SELECT json_extract(data, '$.title') FROM conversations WHERE id = 'c1'"), "guardada");
  // Message 5 has the latest date in c2, so its derived key, sender and client id joined by a
  // colon, becomes the last message. The unread count comes from the archive.
  EXPECT_EQ(valor("SELECT last_message_key || ' ' || unread_count FROM conversations WHERE id = 'c2'"), "u3:c5 2");
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations WHERE id = 'c1'"), chaveGuardada);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM users WHERE id IN ('u2', 'u3')"), "2");

  // Everything is there now: nothing more to add, yet the latest messages are refreshed.
  ASSERT_TRUE(estado.comBanco(
      [](store::Conexao& c) { return c.executar("UPDATE conversations SET last_message_key = NULL"); }));
  // Both counts are 0 because message 2, once repaired, is no longer replaceable and the rest is
  // already there.
  EXPECT_EQ(importar(bytes), Resultado<Json>(Json{{"mensagens", 0}, {"conversas", 0}}));
  EXPECT_EQ(valor("SELECT last_message_key FROM conversations WHERE id = 'c2'"), "u3:c5");
}

TEST_F(HistoricoTest, TheSearchFindsWhatTheImportWroteAndNotWhatItSkipped) {
  ASSERT_TRUE(chamar("ingerir", {{"msgs",
                                  {mensagem(1, "c1", {{"content", "servidor guardado"}}),
                                   mensagem(2, "c1", {{"content", nullptr}, {"purged", true}})}},
                                 {"eu", "eu"},
                                 {"aberta", nullptr},
                                 {"fonte", "sync"}}));
  ASSERT_TRUE(importar(arquivo(documento({mensagem(1, "c1", {{"content", "arquivo ignorado"}}),
                                          mensagem(2, "c1", {{"content", "reparada agora"}}),
                                          mensagem(3, "c2", {{"content", "Histórico Antigo"}})}))));
  // Ids of the messages found for a term, in the order the command returns them.
  const auto achados = [&](const std::string& termo) {
    std::vector<std::int64_t> ids;
    for (const auto& m : chamar("buscar_mensagens", {{"termo", termo}}).value_or(Json::array())) ids.push_back(m["id"]);
    return ids;
  };
  // Lower case without the accent still finds "Histórico Antigo", so imported text is indexed
  // under the same folding as the search term.
  EXPECT_EQ(achados("historico antigo"), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(achados("reparada"), (std::vector<std::int64_t>{2})) << "a message the server purged, repaired";
  EXPECT_EQ(achados("guardado"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(achados("ignorado"), (std::vector<std::int64_t>{})) << "the store's own copy was kept";
}

TEST_F(HistoricoTest, ArchiveTextTheFastReaderCannotVouchForIsReadAsAParsedTreeReadsIt) {
  // Records are written to the store as they came unless their text is odd; either way a row must read back as the
  // record the parsed document holds. Top-level names written with escapes, a record with a repeated key, a column
  // field that is a list, a repeated "messages" (the last counts) and text escapes.
  const std::string texto =
      R"({"\u0061pp":"dovuro-zezirezov","v":1,"userId":"eu","messages":[{"id":99}],)"
      R"("m\u0065ssages":[)"
      R"({"id":1,"conversationId":"c1","senderId":"u2","clientMessageId":"k1","content":"a","content":"b"},)"
      R"({"id":2,"conversationId":"c1","senderId":"u2","clientMessageId":"k2","content":["x"]},)"
      R"({"id":3,"conversationId":"c1","senderId":"u2","clientMessageId":"k3","content":"\u00e9\"\n",)"
      R"("unavailable":true,"localStatus":"PENDING","meta":{"a":[1,{"b":null}]}}]})";
  // Built from the raw text and not through arquivo(), because parsing and dumping the document
  // would drop the escapes and repeated keys under test.
  const std::string comoArvore = cifrar(gzip(texto), chave);
  // Both spellings name the same "messages" key, so the second list replaces the first: three
  // records are imported and id 99 is not among them.
  EXPECT_EQ(importar(comoArvore), Resultado<Json>(Json{{"mensagens", 3}, {"conversas", 0}}));
  EXPECT_EQ(valor("SELECT COUNT(*) FROM messages WHERE id = 99"), "0");
  // Of the two content values the last one wins, and the column and the stored record must agree
  // on it.
  EXPECT_EQ(valor("SELECT content || ' ' || json_extract(data, '$.content') FROM messages WHERE id = 1"), "b b");
  // A list cannot go into the text column, which stays NULL, but the record keeps it as it came.
  EXPECT_EQ(valor("SELECT IFNULL(content, 'nulo') || ' ' || json_extract(data, '$.content') FROM messages "
                  "WHERE id = 2"),
            R"(nulo ["x"])");

  // The plain document, with the keys written plainly: the same rows as the tree gives.
  const std::string simples = cifrar(gzip(R"({"app":"dovuro-zezirezov","v":1,"userId":"eu","messages":[)"
                                          R"({"id":3,"conversationId":"c1","senderId":"u2","clientMessageId":"k3",)"
                                          R"("content":"\u00e9\"\n","unavailable":true,"localStatus":"PENDING",)"
                                          R"("meta":{"a":[1,{"b":null}]}}]})"),
                                     chave);
  // The columns come first and the record last. Nothing before the record contains a brace, so the
  // checks below can split the line at the first "{".
  const auto linha3 = [&] {
    return valor(
        "SELECT key || ' ' || content || ' ' || IFNULL(local_status, 'nulo') || ' ' || json(data) "
        "FROM messages WHERE id = 3");
  };
  const std::string daArvore = linha3();
  // With the row still there the second import would skip message 3, and the comparison would be
  // of the first row with itself.
  ASSERT_TRUE(estado.comBanco([](store::Conexao& c) { return c.executar("DELETE FROM messages"); }));
  EXPECT_EQ(importar(simples), Resultado<Json>(Json{{"mensagens", 1}, {"conversas", 0}}));
  const std::string doTexto = linha3();
  // The records are compared as parsed values, so a difference in spacing or escapes does not
  // count.
  EXPECT_EQ(Json::parse(doTexto.substr(doTexto.find('{'))), Json::parse(daArvore.substr(daArvore.find('{'))));
  // The record has no key of its own, so "u2:k3" is made from its sender and client id; the
  // PENDING it came with is gone from the column.
  EXPECT_EQ(doTexto.substr(0, doTexto.find('{')), "u2:k3 \u00e9\"\n nulo ");
  // Written out in full as well, since two imports that were wrong in the same way would still
  // agree with each other. Compared with the archive, unavailable is gone, the key is added and
  // the local fields are reset.
  EXPECT_EQ(Json::parse(doTexto.substr(doTexto.find('{'))), (Json{{"id", 3},
                                                                  {"conversationId", "c1"},
                                                                  {"senderId", "u2"},
                                                                  {"clientMessageId", "k3"},
                                                                  {"content", "é\"\n"},
                                                                  {"meta", {{"a", {1, {{"b", nullptr}}}}}},
                                                                  {"key", "u2:k3"},
                                                                  {"localAttachments", Json::array()},
                                                                  {"localStatus", nullptr}}));
}

TEST_F(HistoricoTest, ADatabaseFailureRollsTheWholeImportBack) {
  // The trigger refuses message 3 alone, with message 1 ahead of it in the list. ABORT undoes just
  // the failing statement, so whatever was written before it disappears only if the import rolls
  // back its whole transaction.
  ASSERT_TRUE(estado.comBanco([](store::Conexao& c) {
    return c.executar(
        "CREATE TRIGGER recusa BEFORE INSERT ON messages WHEN NEW.id = 3 BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
        "END");
  }));
  const std::string antes = fotografia();
  // Brings a conversation and a user too, so the snapshot would reveal a leftover in any of the
  // three tables.
  const auto doc = documento({mensagem(1, "c9"), mensagem(3, "c9")},
                             {{"conversations", {{{"id", "c9"}}}}, {"users", {{{"id", "u2"}, {"name", "Ana"}}}}});
  // The text raised in the database reaches the caller unchanged.
  EXPECT_EQ(importar(arquivo(doc)), erro("disco cheio"));
  EXPECT_EQ(fotografia(), antes);
}

TEST_F(HistoricoTest, ImportDownloadsTheArchiveFirstAndNamesHttpFailures) {
  const std::string bytes = arquivo(documento({mensagem(7, "c1")}));
  teste::ServidorDeTeste servidor([&](const PedidoRecebido& p) -> RespostaDeTeste {
    if (p.caminho == "/arquivo") return {200, {}, bytes};
    if (p.caminho == "/erro") return {500, {}, "falhou"};
    if (p.caminho == "/estranho") return {599, {}, ""};
    if (p.caminho == "/cortado") return {200, {}, bytes, {}, 10};
    return {404, {}, "nada"};
  });
  // Runs the full command against a path of the local server, with the key as a parameter so that
  // a bad one can be tried as well.
  auto importarDe = [&](const std::string& caminho, const std::string& chaveUsada) {
    return chamar("importar_historico", {{"chave", chaveUsada}, {"url", servidor.endereco(caminho)}, {"eu", "eu"}});
  };
  EXPECT_EQ(importarDe("/arquivo", textoDaChave()), Resultado<Json>(Json{{"mensagens", 1}, {"conversas", 0}}));
  EXPECT_EQ(importarDe("/sumiu", textoDaChave()), erro("Não deu para baixar o histórico (404 Not Found)"));
  EXPECT_EQ(importarDe("/erro", textoDaChave()), erro("Não deu para baixar o histórico (500 Internal Server Error)"));
  // 599 has no standard reason phrase, so the message carries the number alone.
  EXPECT_EQ(importarDe("/estranho", textoDaChave()), erro("Não deu para baixar o histórico (599)"));
  const auto cortado = importarDe("/cortado", textoDaChave());
  ASSERT_FALSE(cortado);
  // A failure of the transfer, as opposed to an HTTP status, is reported after a colon. Its detail
  // comes from the network layer, so the start of the text is all that is compared.
  EXPECT_TRUE(cortado.error().starts_with("Não deu para baixar o histórico: ")) << cortado.error();
  const auto recusado =
      chamar("importar_historico", {{"chave", textoDaChave()}, {"url", "http://127.0.0.1:1/x"}, {"eu", "eu"}});
  ASSERT_FALSE(recusado);
  EXPECT_TRUE(recusado.error().starts_with("Não deu para baixar o histórico: ")) << recusado.error();
  const auto antes = servidor.pedidos().size();
  EXPECT_EQ(importarDe("/arquivo", "chave ruim"), erro("Chave do histórico inválida"));
  // One more request than before proves that the archive was fetched even though the key was bad.
  EXPECT_EQ(servidor.pedidos().size(), antes + 1) << "the key is checked only after the download";
}

TEST_F(HistoricoTest, AnAccountOpenedDuringTheDownloadKeepsTheArchiveOut) {
  const std::string bytes = arquivo(documento({mensagem(7, "c1")}, {{"conversations", {{{"id", "c1"}}}}}));
  // The user signs out and opens another account while the archive is on its way.
  teste::ServidorDeTeste servidor([&](const PedidoRecebido&) -> RespostaDeTeste {
    // Switching accounts inside the route places the change after the command has started and
    // before it receives the bytes, with no dependence on timing.
    abrirConta("outra");
    return {200, {}, bytes};
  });
  EXPECT_EQ(
      chamar("importar_historico", {{"chave", textoDaChave()}, {"url", servidor.endereco("/arquivo")}, {"eu", "eu"}}),
      erro("Nenhuma conta aberta"));
  // The snapshot now reads the store of the account just opened: nothing of the archive may have
  // landed there.
  EXPECT_EQ(fotografia(), "0/ | 0/ | 0");
}

}  // namespace
}  // namespace dz
