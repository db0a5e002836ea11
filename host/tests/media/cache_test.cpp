// The media cache: names, the provisional list and the local commands, on real files.
#include <gtest/gtest.h>

#include <chrono>

#include "apoio/comandos_de_teste.hpp"
#include "media/pasta_de_midia.hpp"

namespace dz {
namespace {

namespace fs = std::filesystem;
using teste::escreverArquivo;

using teste::lerArquivo;

// Whole seconds since the epoch, the unit in which the provisional list keeps its times.
std::int64_t agora() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Resultado<Json> erro(const char* texto) { return std::unexpected(std::string(texto)); }

TEST(NomesDaMidia, ExtensionComesFromTheWholeLowerCasedType) {
  // The type is matched as a whole after ASCII lower-casing. Parameters and trailing spaces aren't
  // stripped, so "image/jpeg; charset=binary" is an unknown type and gets "bin", as an empty one
  // does.
  const std::pair<const char*, const char*> casos[] = {
      {"image/jpeg", "jpg"},
      {"IMAGE/JPG", "jpg"},
      {"Audio/X-M4A", "m4a"},
      {"audio/opus", "ogg"},
      {"video/quicktime", "mov"},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
      {"image/jpeg; charset=binary", "bin"},
      {"image/jpeg ", "bin"},
      {"video/quic\u212Atime", "bin"},  // the Kelvin sign, which a Unicode lower-casing would turn into "k"
      {"", "bin"},
      {"application/octet-stream", "bin"},
  };
  for (const auto& [mime, extensao] : casos) EXPECT_EQ(midia::extensaoDoMime(mime), extensao) << mime;
}

TEST(NomesDaMidia, OnlyShortHexIdsNameFiles) {
  // Accepted are 1 to 64 hexadecimal digits or hyphens, in either case. Slashes and dots are
  // refused, so an id can't lead out of the folder or imitate the ".mini" and ".parcial" endings.
  const std::pair<std::string, bool> casos[] = {
      {"0f3e-AB12", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"g1", false},
      {"../x", false},
      {"a.b", false},
  };
  for (const auto& [id, aceito] : casos) EXPECT_EQ(midia::idAceito(id), aceito) << id;

  const fs::path pasta = "/m";
  EXPECT_EQ(midia::caminhoDaMidia(pasta, "ab", "image/png", false), fs::path("/m/ab.png"));
  // A thumbnail is named as a JPEG whatever the type of the full file, so its name can be worked
  // out without knowing how it was made.
  EXPECT_EQ(midia::caminhoDaMidia(pasta, "ab", "image/png", true), fs::path("/m/ab.mini.jpg"));
  EXPECT_EQ(midia::caminhoDaMidia(pasta, "a/b", "image/png", false), std::nullopt);
  // Only the last extension is replaced. The full file and its thumbnail therefore have different
  // partial names and can be in progress at the same time.
  EXPECT_EQ(midia::caminhoParcial("/m/ab.png"), fs::path("/m/ab.parcial"));
  EXPECT_EQ(midia::caminhoParcial("/m/ab.mini.jpg"), fs::path("/m/ab.mini.parcial"));
}

// Gives every test an open account with its own media folder, plus shortcuts for the provisional
// list and for uploads.
class CacheTest : public teste::ComandosDeTeste {
 protected:
  void SetUp() override { abrirConta(); }
  // Reads the list from disk on every call, so the tests see what was really saved. It maps each
  // id to the time it was registered.
  Json provisorios() { return Json::parse(lerArquivo(pastaDaMidia() / "provisorios.json")); }
  // Uploads send the file as the raw body, so the id, the type and the thumbnail mark travel as
  // headers and not as JSON arguments.
  Resultado<Json> receber(const std::string& corpo, std::map<std::string, std::string> cabecalhos) {
    return chamarBruto("midia_receber", corpo, std::move(cabecalhos));
  }
};

TEST_F(CacheTest, EveryCommandNeedsAnAccountWithAUsableId) {
  ASSERT_TRUE(estado.trocarConta(std::nullopt));
  EXPECT_EQ(chamar("midia_locais", {{"pedidos", Json::array()}}), erro("Nenhuma conta aberta"));
  EXPECT_EQ(chamar("midia_apagar", {{"ids", Json::array()}}), erro("Nenhuma conta aberta"));
  EXPECT_EQ(receber("x", {{"x-id", "ab"}}), erro("Nenhuma conta aberta"));
  // Switching to such an account name succeeds; the media commands are the ones that refuse it,
  // when they need a folder for it.
  ASSERT_TRUE(estado.trocarConta("../fora"));
  EXPECT_EQ(chamar("midia_faxina"), erro("Conta inválida"));
  EXPECT_EQ(receber("x", {{"x-id", "ab"}}), erro("Conta inválida"));
  EXPECT_FALSE(fs::exists(pasta.pastaDeDados() / "midia" / "fora"));
}

TEST_F(CacheTest, LocalLookupReportsWhatIsOnDiskAndSkipsIdsItCannotName) {
  escreverArquivo(pastaDaMidia() / "ab.jpg", "jpeg");
  escreverArquivo(pastaDaMidia() / "cd.mini.jpg", "mini");
  // "ab" has only the full file, "cd" only the thumbnail and "ef" neither. The last two ids, one
  // too long and one not hexadecimal, can't name files. The url may be null or left out.
  const auto resposta = chamar("midia_locais", {{"pedidos",
                                                 {{{"id", "ab"}, {"mimeType", "IMAGE/JPEG"}, {"url", nullptr}},
                                                  {{"id", "cd"}, {"mimeType", "video/mp4"}},
                                                  {{"id", "ef"}, {"mimeType", "video/mp4"}},
                                                  {{"id", std::string(65, 'a')}, {"mimeType", "video/mp4"}},
                                                  {{"id", "xyz"}, {"mimeType", "video/mp4"}}}}});
  ASSERT_TRUE(resposta) << resposta.error();
  // An id with nothing on disk is still answered, with two nulls, while ids that can't name a file
  // are left out altogether. The upper-case type also finds the file ending in "jpg".
  EXPECT_EQ(*resposta, (Json{{"ab", {{"arquivo", (pastaDaMidia() / "ab.jpg").string()}, {"miniatura", nullptr}}},
                             {"cd", {{"arquivo", nullptr}, {"miniatura", (pastaDaMidia() / "cd.mini.jpg").string()}}},
                             {"ef", {{"arquivo", nullptr}, {"miniatura", nullptr}}}}));
  EXPECT_EQ(resposta->at("ab").begin().key(), "arquivo");
}

TEST_F(CacheTest, ARequestWithoutIdOrMimeTypeFailsTheWholeCall) {
  // Here the shape of the request is wrong: a field is missing or has the wrong type, or the entry
  // isn't an object. That is a caller's mistake and fails the call, unlike an unusable id, which
  // is just skipped.
  for (const Json& pedido : {Json{{"id", "ab"}}, Json{{"mimeType", "image/png"}}, Json{{"id", 1}, {"mimeType", "x"}},
                             Json{{"id", "ab"}, {"mimeType", "x"}, {"url", 3}}, Json("ab")}) {
    // A well-formed request comes first, to show that no partial answer is given for it.
    const auto resposta = chamar("midia_locais", {{"pedidos", {{{"id", "cd"}, {"mimeType", "x"}}, pedido}}});
    ASSERT_FALSE(resposta) << pedido;
    EXPECT_TRUE(resposta.error().starts_with("Comando \"midia_locais\": o argumento \"pedidos\"")) << resposta.error();
  }
}

TEST_F(CacheTest, PreparingAcceptsUpToTheLimitAndRegistersTheIdFirst) {
  const fs::path origem = pasta.caminho() / "escolhido.pdf";
  escreverArquivo(origem, "12345");
  // The file has 5 bytes and the limit is 5, so the limit itself is allowed. The answer is the
  // number of bytes copied. A limit of 4 gives the fixed text "GRANDE" and leaves no file.
  const auto cabe =
      chamar("midia_preparar", {{"origem", origem}, {"id", "a1"}, {"mime", "application/pdf"}, {"limite", 5}});
  EXPECT_EQ(cabe, Resultado<Json>(5));
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "a1.pdf"), "12345");

  EXPECT_EQ(chamar("midia_preparar", {{"origem", origem}, {"id", "a2"}, {"mime", "application/pdf"}, {"limite", 4}}),
            erro("GRANDE"));
  EXPECT_FALSE(fs::exists(pastaDaMidia() / "a2.pdf"));
  EXPECT_EQ(
      chamar("midia_preparar", {{"origem", pasta.caminho() / "sumiu"}, {"id", "a3"}, {"mime", "x"}, {"limite", 9}}),
      erro("Não deu para ler o arquivo escolhido."));
  EXPECT_EQ(chamar("midia_preparar", {{"origem", origem}, {"id", "a/4"}, {"mime", "x"}, {"limite", 9}}),
            erro("Arquivo inválido"));
  // "a2" and "a3" are listed although their copies failed, because registration comes before the
  // copy; a copy that broke off halfway would thus still be known to the clean-up. "a/4" is
  // refused earlier and never gets listed.
  const auto lista = provisorios();
  EXPECT_TRUE(lista.contains("a1") && lista.contains("a2") && lista.contains("a3"));
  EXPECT_EQ(lista.size(), 3u);
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "provisorios.json").find(' '), std::string::npos) << "written compactly";
}

TEST_F(CacheTest, ReceivingStoresTheRawBytesUnderTheHeaders) {
  // The length is given because the data contains a NUL; without it the string would end after 6
  // of the 8 bytes.
  const std::string png("\x89PNG\r\n\0\x01", 8);
  EXPECT_EQ(receber(png, {{"x-id", "b1"}, {"x-mime", "image/png"}, {"x-miniatura", "1"}}), Resultado<Json>(8));
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "b1.mini.jpg"), png);
  EXPECT_EQ(receber(png, {{"x-id", "b1"}, {"x-mime", "image/png"}, {"x-miniatura", "true"}}), Resultado<Json>(8));
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "b1.png"), png) << "only \"1\" means the thumbnail";
  // An empty body is valid and creates a file of 0 bytes.
  EXPECT_EQ(receber("", {{"x-id", "b2"}, {"x-mime", "imagem/\xc3\xa9"}}), Resultado<Json>(0));
  EXPECT_TRUE(fs::exists(pastaDaMidia() / "b2.bin")) << "a type that is not printable ASCII counts as empty";
  EXPECT_TRUE(provisorios().contains("b1"));

  // The id is missing, holds a control character, holds a space, or is empty. All four get the
  // same answer.
  for (const auto& cabecalhos :
       {std::map<std::string, std::string>{}, {{"x-id", "b\x01"}}, {{"x-id", "b 3"}}, {{"x-id", ""}}})
    EXPECT_EQ(receber("x", cabecalhos), erro("Arquivo inválido"));

  // A folder sitting at the target path makes the write fail on any account, even one that ignores
  // file permissions. The system's own message is appended to the text.
  fs::create_directories(pastaDaMidia() / "b4.txt");
  EXPECT_EQ(receber("x", {{"x-id", "b4"}, {"x-mime", "text/plain"}}),
            erro("Não deu para gravar o arquivo: Is a directory"));
}

TEST_F(CacheTest, AdoptingMovesTheFilesToTheServerIdAndKeepsAFileAlreadyThere) {
  escreverArquivo(pastaDaMidia() / "de1.jpg", "novo");
  escreverArquivo(pastaDaMidia() / "de1.mini.jpg", "mini");
  escreverArquivo(pastaDaMidia() / "de1.parcial", "resto");
  escreverArquivo(pastaDaMidia() / "fa1.jpg", "antigo");
  // Overwrites the thumbnail written above with "z" and, unlike the direct writes, enters "de1" in
  // the provisional list.
  ASSERT_TRUE(receber("z", {{"x-id", "de1"}, {"x-mime", "image/jpeg"}, {"x-miniatura", "1"}}));
  ASSERT_TRUE(receber("y", {{"x-id", "de2"}}));

  // Each file is decided separately: "fa1.jpg" exists and stays, while the missing thumbnail is
  // moved over. Whatever remains under the old id is deleted, including the partial file, and the
  // old id leaves the list.
  EXPECT_EQ(chamar("midia_adotar", {{"de", "de1"}, {"para", "fa1"}, {"mime", "image/jpeg"}}), Resultado<Json>(nullptr));
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "fa1.jpg"), "antigo");
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "fa1.mini.jpg"), "z");
  for (const char* resto : {"de1.jpg", "de1.mini.jpg", "de1.parcial"}) EXPECT_FALSE(fs::exists(pastaDaMidia() / resto));
  EXPECT_FALSE(provisorios().contains("de1"));
  EXPECT_TRUE(provisorios().contains("de2"));

  // The new id obeys the same naming rule as any other, so adoption can't move a file out of the
  // folder.
  EXPECT_EQ(chamar("midia_adotar", {{"de", "de2"}, {"para", "../fa2"}, {"mime", "x"}}), erro("Arquivo inválido"));
}

TEST_F(CacheTest, AdoptingAnIdOntoItselfKeepsItsFiles) {
  ASSERT_TRUE(receber("arquivo", {{"x-id", "ee1"}, {"x-mime", "image/jpeg"}}));
  ASSERT_TRUE(receber("mini", {{"x-id", "ee1"}, {"x-miniatura", "1"}}));
  // The target already exists here because it is the source. Handled like the case above, the
  // source would be deleted as a leftover and the only copy lost.
  EXPECT_EQ(chamar("midia_adotar", {{"de", "ee1"}, {"para", "ee1"}, {"mime", "image/jpeg"}}), Resultado<Json>(nullptr));
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "ee1.jpg"), "arquivo");
  EXPECT_EQ(lerArquivo(pastaDaMidia() / "ee1.mini.jpg"), "mini");
  EXPECT_FALSE(provisorios().contains("ee1")) << "adopted, so no longer provisional";
}

TEST_F(CacheTest, DeletingStopsAtTheFirstIdItCannotName) {
  for (const char* id : {"c1", "c2"}) ASSERT_TRUE(receber("x", {{"x-id", id}}));
  // The ids are handled in order: "c1" is deleted, "../c" stops the call and "c2" is never
  // reached. The list is not rewritten on failure, so "c1" stays in it without a file.
  EXPECT_EQ(chamar("midia_apagar", {{"ids", {"c1", "../c", "c2"}}}), erro("Arquivo fora da pasta de mídia"));
  EXPECT_FALSE(fs::exists(pastaDaMidia() / "c1.bin"));
  EXPECT_TRUE(fs::exists(pastaDaMidia() / "c2.bin"));
  EXPECT_TRUE(provisorios().contains("c1") && provisorios().contains("c2"));

  // Repeating the call finishes the work. The file of "c1" is already gone, which is not an error,
  // and both ids now leave the list.
  EXPECT_EQ(chamar("midia_apagar", {{"ids", {"c1", "c2"}}}), Resultado<Json>(nullptr));
  EXPECT_FALSE(fs::exists(pastaDaMidia() / "c2.bin"));
  EXPECT_EQ(provisorios(), Json::object());
  EXPECT_EQ(chamar("midia_apagar", {{"ids", Json::array()}}), Resultado<Json>(nullptr));
}

TEST_F(CacheTest, AnUnreadableListCountsAsEmptyAndIsReplaced) {
  // Broken JSON, a list instead of an object, a negative time and a time written as text. A single
  // bad entry discards the whole list: had "a" been kept, the size below would be 2.
  for (const char* estragado : {"{nao e json", "[1,2]", "{\"a\":-1}", "{\"a\":\"1\"}"}) {
    escreverArquivo(pastaDaMidia() / "provisorios.json", estragado);
    ASSERT_TRUE(receber("x", {{"x-id", "d1"}}));
    EXPECT_EQ(provisorios().size(), 1u) << estragado;
    EXPECT_TRUE(provisorios().contains("d1")) << estragado;
  }
  // Receiving the same id again doesn't renew its time, so repeated uploads can't postpone its
  // clean-up.
  escreverArquivo(pastaDaMidia() / "provisorios.json", "{\"d1\":5}");
  ASSERT_TRUE(receber("x", {{"x-id", "d1"}}));
  EXPECT_EQ(provisorios(), (Json{{"d1", 5}})) << "a listed id keeps its first time";
}

TEST_F(CacheTest, CleanUpRemovesOnlyOldIdsThatNoStoredMessageMentions) {
  // A stored message whose attachment is "e3e3". It is what protects that file from the clean-up,
  // however old its entry is.
  const auto ingerido = chamar("ingerir", {{"msgs",
                                            {{{"id", 1},
                                              {"conversationId", "c1"},
                                              {"senderId", "u2"},
                                              {"publicId", "p1"},
                                              {"createdAt", "2026-01-01T00:00:00Z"},
                                              {"attachments", {{{"id", "e3e3"}}}}}}},
                                           {"eu", "eu"},
                                           {"aberta", nullptr},
                                           {"fonte", "sync"}});
  ASSERT_TRUE(ingerido) << ingerido.error();
  const auto t = agora();
  for (const char* id : {"e1e1", "e2e2", "e3e3", "e4e4"})
    escreverArquivo(pastaDaMidia() / (std::string(id) + ".jpg"), "x");
  // "e1e1" is two hours old and unmentioned, "e2e2" is 3500 seconds old and still too recent,
  // "e3e3" is old but mentioned, and "e4e4" lies in the future, as after a clock change, and
  // counts as not old. The age limit is thus somewhere between 3500 and 7200 seconds, with room
  // for a slow test run.
  escreverArquivo(pastaDaMidia() / "provisorios.json",
                  Json{{"e1e1", t - 7200}, {"e2e2", t - 3500}, {"e3e3", t - 7200}, {"e4e4", t + 7200}}.dump());

  // The answer is the number of ids removed.
  EXPECT_EQ(chamar("midia_faxina"), Resultado<Json>(1));
  EXPECT_FALSE(fs::exists(pastaDaMidia() / "e1e1.jpg"));
  for (const char* mantido : {"e2e2.jpg", "e3e3.jpg", "e4e4.jpg"}) EXPECT_TRUE(fs::exists(pastaDaMidia() / mantido));
  // The three that were kept stay in the list, even "e3e3", so a later clean-up looks at them
  // again.
  EXPECT_EQ(provisorios().size(), 3u);
  EXPECT_FALSE(provisorios().contains("e1e1"));
}

TEST_F(CacheTest, CleanUpWithoutAMediaFolderAnswersZeroWithoutTheStore) {
  // Leaves the new account with neither a media folder nor an open database.
  ASSERT_TRUE(chamar("banco_apagar", {{"usuario", "eu"}}));
  ASSERT_TRUE(estado.trocarConta("outra"));
  EXPECT_EQ(chamar("midia_faxina"), Resultado<Json>(0));
  // An empty folder is enough to make the clean-up ask the store which ids are in use. If the
  // store can't answer, the command fails and doesn't treat every id as unused.
  fs::create_directories(pastaDaMidia("outra"));
  EXPECT_EQ(chamar("midia_faxina"), erro("Banco local ainda não foi aberto"));
}

}  // namespace
}  // namespace dz
