// Encryption at rest, against real files and a real keyring: what lies on disk, a plaintext store from an earlier
// version, a conversion cut short at each of its steps, and a key the keyring lost.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "apoio/processo.hpp"
#include "store/abertura.hpp"
#include "store/banco_de_teste.hpp"
#include "store/cifra.hpp"
#include "vault/cofre.hpp"

namespace dz::teste {
namespace {

namespace fs = std::filesystem;

// deixarBancoEmClaro writes this many rows as three batches of 1000, keys k0 to k2999 with ids 1
// to 3000. The batch numbers there are written out separately, and confereTodasAsMensagens asks
// for k2999 by name, so a change here has to be made in both places.
constexpr int totalDeMensagens = 3000;

// Works on one store file and one vault entry, both for the user "eu". Its helpers are public
// because the case tables hold lambdas that reach them through a Cifra&, which protected members
// would not allow from inside a test's derived class.
class Cifra : public BancoDeTeste {
 public:
  void SetUp() override {}  // each test opens what it needs
  using BancoDeTeste::pasta;
  // Tests append "-wal", "-shm" and "-cifrando" to this path as text, so the log, the shared
  // memory and the half-made copy are looked for beside the store.
  fs::path arquivo() { return pasta.pastaDeDados() / "chat-eu.db"; }

  // Keeps two outcomes apart: a vault that cannot be read fails the test, while an entry that does
  // not exist gives nullopt without a failure, so a test can assert that the key is gone.
  std::optional<std::string> chaveGuardada() {
    auto lida = vault::lerDoCofre(store::entradaDaChave("eu"));
    EXPECT_TRUE(lida) << lida.error();
    return lida ? *lida : std::nullopt;
  }
  // Replaces whatever the entry held and returns the key in binary form, so that a test can
  // encrypt a file with the same key the next banco_abrir will read from the vault.
  store::Chave guardarChaveNova() {
    const auto chave = store::novaChaveDoBanco();
    EXPECT_TRUE(vault::gravarNoCofre(store::entradaDaChave("eu"), store::chaveEmTexto(chave)));
    return chave;
  }

  // A store as the previous version left it: the schema in the clear, every message with a text found nowhere
  // else, the last thousand still in the write-ahead log of a run that was killed.
  void deixarBancoEmClaro() {
    // No banco_abrir has run yet in these tests, so the data folder may not exist.
    fs::create_directories(pasta.pastaDeDados());
    const std::string copia = (pasta.caminho() / "copia").string();
    {
      // nullopt in place of a key is what leaves the schema and the rows readable on disk.
      auto claro = store::abrirBanco(arquivo(), std::nullopt);
      // A failed ASSERT returns from this helper, not from the test that called it, and it
      // compiles here because the helper returns void.
      ASSERT_TRUE(claro) << claro.error();
      // With SQLite's automatic checkpoint off, rows reach the main file through the explicit
      // checkpoint below and not at a moment that depends on page counts.
      ASSERT_TRUE((*claro)->executar("PRAGMA wal_autocheckpoint = 0"));
      for (int lote = 0; lote < 3; ++lote) {
        std::string sql = "BEGIN;";
        // Batch 2, for example, covers i from 2000 to 2999 and stores ids 2001 to 3000, since an
        // id is its key's number plus one.
        for (int i = lote * 1000; i < (lote + 1) * 1000; ++i) {
          sql +=
              "INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, "
              "data) VALUES ('k" +
              std::to_string(i) + "', " + std::to_string(i + 1) + ", 'c', 'o', 'TEXT', 'palavra-secreta-" +
              std::to_string(i) + "', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '{}');";
        }
        ASSERT_TRUE((*claro)->executar((sql + "COMMIT;").c_str()));
        // After the second batch the checkpoint moves k0 to k1999 into the main file and empties
        // the log. The third batch is then the whole content of the log.
        if (lote == 1) {
          ASSERT_TRUE((*claro)->executar("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
      }
      // Copied while the connection is still open, because SQLite folds the log into the store and
      // deletes it when the last connection closes. The "-shm" file is left out: SQLite rebuilds
      // it from the log.
      for (const char* sufixo : {"", "-wal"}) fs::copy_file(arquivo().string() + sufixo, copia + sufixo);
    }
    // Runs after the block above has closed the connection. The copies then replace the tidied
    // store, which brings back the state with a thousand rows outside the main file.
    for (const char* sufixo : {"", "-wal"}) fs::rename(copia + sufixo, arquivo().string() + sufixo);
    ASSERT_TRUE(fs::file_size(arquivo().string() + "-wal") > 0) << "the last rows must be in the log only";
  }

  // Needs banco_abrir to have succeeded first, as the queries run on the open store. Row k2999
  // belongs to the batch that lay in the log alone, so reading it back shows that the conversion
  // took the log in as well as the main file.
  void confereTodasAsMensagens() {
    EXPECT_EQ(contar("SELECT COUNT(*) FROM messages"), totalDeMensagens);
    EXPECT_EQ(valor("SELECT content FROM messages WHERE key = 'k2999'"), "palavra-secreta-2999");
    EXPECT_EQ(valor("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(store::conteudoDoArquivo(arquivo()), store::Conteudo::cifrado);
    EXPECT_FALSE(fs::exists(arquivo().string() + "-cifrando"));
  }
};

// Searches the raw bytes, so text left in a free page or an old log frame counts as found, even
// where no query would return it.
bool contem(const fs::path& caminho, const std::string& trecho) {
  return lerArquivo(caminho).find(trecho) != std::string::npos;
}

// The store stays open for the whole test: closing it would remove the log and the shared memory
// that are examined here.
TEST_F(Cifra, NoTextOfTheStoreLiesInItsFileItsLogOrItsSharedMemory) {
  ok("banco_abrir", {{"usuario", "eu"}});
  ok("gravar_conversas", {{"lista", {conversa("c", {{"title", "Grupo-Muito-Reservado"}})}}});
  ok("ingerir", {{"msgs", {mensagem(1, "c", "o", {{"content", "frase-que-ninguem-le"}})}},
                 {"eu", "eu"},
                 {"aberta", nullptr},
                 {"fonte", "sync"}});
  ASSERT_TRUE(fs::file_size(arquivo().string() + "-wal") > 0) << "the rows are in the log while the store is open";
  const auto chave = chaveGuardada();
  ASSERT_TRUE(chave && store::chaveDoTexto(*chave)) << "a 256-bit key, in hex, in the vault";
  for (const char* sufixo : {"", "-wal", "-shm"}) {
    const fs::path caminho = arquivo().string() + sufixo;
    SCOPED_TRACE(caminho.string());
    // Beside the two stored texts, this looks for the header every plain SQLite file begins with
    // and for the key's own hex text.
    for (const std::string& trecho : {std::string("frase-que-ninguem-le"), std::string("Grupo-Muito-Reservado"),
                                      std::string("SQLite format 3"), *chave})
      EXPECT_FALSE(contem(caminho, trecho)) << trecho;
  }
  // The cipher and its legacy number settle how pages are laid out on disk, so other values would
  // describe a different file format. With secure_delete on, SQLite overwrites deleted content
  // with zeros.
  EXPECT_EQ(valor("PRAGMA cipher"), "sqlcipher");
  EXPECT_EQ(valor("PRAGMA legacy"), "4");
  EXPECT_EQ(valor("PRAGMA secure_delete"), "1");

  // The same file, read through the engine with the vault's key by another connection, and by nothing without it.
  auto outra = abrirComAChaveDoCofre(arquivo(), "eu");
  ASSERT_TRUE(outra) << outra.error();
  auto lida = (*outra)->preparar("SELECT content FROM messages WHERE id = 1");
  ASSERT_TRUE(lida && lida->proxima().value_or(false));
  EXPECT_EQ(lida->texto(0), "frase-que-ninguem-le");
  // Opening without a key succeeds because SQLite does not read the file until a statement needs
  // it. The refusal therefore shows up at the query below, not here.
  auto semChave = store::Conexao::abrir(arquivo());
  ASSERT_TRUE(semChave);
  EXPECT_EQ((*semChave)->executar("SELECT COUNT(*) FROM messages").error(), "file is not a database");
}

TEST_F(Cifra, APlaintextStoreIsEncryptedAtItsFirstOpeningWithEveryRowItsLogHeldToo) {
  deixarBancoEmClaro();
  // A null answer stands for an ordinary opening. When a store had to be replaced the answer is an
  // object with "recriado" instead, so this also checks that the conversion did not take the
  // plaintext file for an unreadable one.
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr) << "nothing lost, nothing to tell";
  confereTodasAsMensagens();
  for (const char* sufixo : {"", "-wal", "-shm"})
    EXPECT_FALSE(contem(arquivo().string() + sufixo, "palavra-secreta-")) << sufixo;
  // The second opening meets a file that is already encrypted and must leave its rows alone.
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr);
  confereTodasAsMensagens();
}

TEST_F(Cifra, AConversionCutShortAtAnyStepIsFinishedByTheNextOpening) {
  // etapa labels a failure; deixar receives the fixture and arranges the files and the vault as
  // the interruption would have left them.
  struct Caso {
    const char* etapa;
    std::function<void(Cifra&)> deixar;
  };
  // The lambdas below capture this by reference, so it has to be declared before the table and
  // outlive it.
  const std::string copia = "-cifrando";
  const std::vector<Caso> casos{
      {"the key kept, the store still in the clear", [](Cifra& t) { t.guardarChaveNova(); }},
      {"a torn copy beside the plaintext store",
       [&](Cifra& t) {
         t.guardarChaveNova();
         // Neither file holds anything SQLite could use. The "-journal" name is the one SQLite
         // gives to the rollback journal of an unfinished write, so both leftovers have to be out
         // of the way before a new copy is made.
         escreverArquivo(t.arquivo().string() + copia, std::string(40000, 'x'));
         escreverArquivo(t.arquivo().string() + copia + "-journal", std::string(512, 'j'));
       }},
      {"a whole encrypted copy not yet renamed over it",
       [&](Cifra& t) {
         // The vault's own key is used, so this copy could be opened as it stands. It is converted
         // under another name, together with its log, and takes the "-cifrando" name when
         // complete, with the plaintext store still in place.
         const auto chave = t.guardarChaveNova();
         const fs::path outro = t.pasta.caminho() / "outro.db";
         fs::copy_file(t.arquivo(), outro);
         fs::copy_file(t.arquivo().string() + "-wal", outro.string() + "-wal");
         ASSERT_TRUE(store::cifrarArquivo(outro, chave));
         fs::rename(outro, t.arquivo().string() + copia);
       }},
      {"a copy made with a key the vault never kept",
       [&](Cifra& t) {
         // Unlike the case above, the log is not copied and no key goes into the vault. This copy
         // lacks k2000 to k2999 and nobody holds its key, so an opening that adopted it could not
         // give 3000 rows.
         const fs::path outro = t.pasta.caminho() / "outro.db";
         fs::copy_file(t.arquivo(), outro);
         ASSERT_TRUE(store::cifrarArquivo(outro, store::novaChaveDoBanco()));
         fs::rename(outro, t.arquivo().string() + copia);
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.etapa);
    (void)estado.limpar();
    (void)vault::apagarDoCofre(store::entradaDaChave("eu"));
    std::error_code ignorado;
    // Each case starts from nothing: the open store is let go and the key erased before the folder
    // is removed. The error code keeps a missing folder from throwing.
    fs::remove_all(pasta.pastaDeDados(), ignorado);
    deixarBancoEmClaro();
    // Has to follow deixarBancoEmClaro, because two of the cases copy the plaintext store it
    // leaves.
    caso.deixar(*this);
    EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr);
    confereTodasAsMensagens();
  }

  // Once encrypted, a stray copy beside the store is only removed.
  (void)estado.limpar();
  // The file on disk is the encrypted store of the last case, so this opening has nothing to
  // convert and the stray copy must not be taken for newer data.
  escreverArquivo(arquivo().string() + copia, std::string(4096, 'x'));
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr);
  confereTodasAsMensagens();
}

TEST_F(Cifra, AStoreTheKeyNoLongerOpensIsPutAsideWholeAndANewOneOpensWithANewKey) {
  // perda labels a failure; perder changes the vault entry alone and leaves the store's file
  // untouched.
  struct Caso {
    const char* perda;
    std::function<void(Cifra&)> perder;
  };
  // The three cases differ in what the next opening finds: no entry, a well-formed key that does
  // not fit the file, and a text that cannot be turned into a key. All must end the same way.
  const std::vector<Caso> casos{
      {"the keyring was reset", [](Cifra&) { ASSERT_TRUE(vault::apagarDoCofre(store::entradaDaChave("eu"))); }},
      {"another key in the entry", [](Cifra& t) { t.guardarChaveNova(); }},
      {"an entry that is no key",
       [](Cifra&) { ASSERT_TRUE(vault::gravarNoCofre(store::entradaDaChave("eu"), "não é uma chave")); }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.perda);
    std::error_code ignorado;
    fs::remove_all(pasta.pastaDeDados(), ignorado);
    ok("banco_abrir", {{"usuario", "eu"}});
    ok("estado_gravar", {{"chave", "k"}, {"valor", "guardado"}});
    // Read before perder runs, since afterwards the vault no longer has this key and the file put
    // aside could not be checked.
    const auto antiga = store::chaveDoTexto(chaveGuardada().value_or(""));
    ASSERT_TRUE(antiga);
    // The store is let go before its key is lost, so the opening below has to go back to the file
    // and the vault.
    ASSERT_TRUE(estado.limpar());
    caso.perder(*this);

    // The answer tells the caller that the old messages are not in the store now open.
    EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), (Json{{"recriado", true}}));
    EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), nullptr) << "a new, empty store";
    ok("estado_gravar", {{"chave", "k"}, {"valor", "novo"}});
    const auto nova = store::chaveDoTexto(chaveGuardada().value_or(""));
    ASSERT_TRUE(nova);
    // A new store under the old key would mean the loss had not really been met, so the vault must
    // now hold a different one.
    EXPECT_NE(*nova, *antiga);

    std::vector<fs::path> postos;
    // regex_match compares the whole name, for example chat-eu.db.ilegivel-20260101T000000Z, so a
    // side file with a further suffix is not counted as a second store.
    for (const auto& entrada : fs::directory_iterator(pasta.pastaDeDados()))
      if (std::regex_match(entrada.path().filename().string(), std::regex(R"(chat-eu\.db\.ilegivel-\d{8}T\d{6}Z)")))
        postos.push_back(entrada.path());
    ASSERT_EQ(postos.size(), 1u);
    // Opened directly, not through banco_abrir, and given the old key before the first statement,
    // because that statement is what makes SQLite read the file.
    auto velha = store::Conexao::abrir(postos[0]);
    ASSERT_TRUE(velha);
    ASSERT_TRUE(store::aplicarChave((*velha)->handle(), *antiga));
    auto lida = (*velha)->preparar("SELECT value FROM sync_state WHERE key = 'k'");
    ASSERT_TRUE(lida && lida->proxima().value_or(false)) << "the old store, whole, under its old key";
    EXPECT_EQ(lida->texto(0), "guardado");

    // The new store now matches the key in the vault, so this is an ordinary opening and the
    // notice does not come back.
    EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr) << "told once only";
    EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), "novo");
    // Lets the store go before the next round deletes its folder.
    ASSERT_TRUE(estado.limpar());
  }
}

TEST_F(Cifra, AFileThatIsNoStoreIsPutAsideTooAndNeverRead) {
  escreverArquivo(arquivo(), std::string(4096, 'x'));
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), (Json{{"recriado", true}}));
  // The query runs on the store that replaced the file; a user_version of 1 shows that its schema
  // was set up.
  EXPECT_EQ(valor("PRAGMA user_version"), "1");
  std::vector<std::string> postos;
  for (const auto& entrada : fs::directory_iterator(pasta.pastaDeDados()))
    if (entrada.path().filename().string().starts_with("chat-eu.db.ilegivel-")) postos.push_back(entrada.path());
  ASSERT_EQ(postos.size(), 1u);
  // The bytes are compared whole, so the file has to be moved aside unchanged.
  EXPECT_EQ(lerArquivo(postos[0]), std::string(4096, 'x'));
}

TEST_F(Cifra, ALogLeftWithoutItsStoreIsPutAsideAndNeverReplayedIntoTheNewOne) {
  ok("banco_abrir", {{"usuario", "eu"}});
  ok("estado_gravar", {{"chave", "k"}, {"valor", "da antiga"}});
  const fs::path wal = arquivo().string() + "-wal";
  const fs::path guardado = pasta.caminho() / "wal";
  // Taken while the store is open, since the log goes away when it is closed. It carries the row
  // "da antiga", which must not turn up later.
  fs::copy_file(wal, guardado);
  ASSERT_TRUE(estado.limpar());
  // As a kill while the store was being put aside leaves it: its log still there, the store itself gone.
  fs::rename(arquivo(), pasta.caminho() / "posto.db");
  // The log returns under the name SQLite would pair with a new chat-eu.db, which is what makes a
  // replay possible unless it is moved first.
  fs::rename(guardado, wal);
  (void)vault::apagarDoCofre(store::entradaDaChave("eu"));

  // Null and not "recriado": there was no store file to put aside, just its log.
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr);
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), nullptr);
  // Writing after the opening gives the new store a log of its own, and the integrity check then
  // covers both.
  ok("estado_gravar", {{"chave", "k"}, {"valor", "da nova"}});
  EXPECT_EQ(valor("PRAGMA integrity_check"), "ok");
  bool posto = false;
  for (const auto& entrada : fs::directory_iterator(pasta.pastaDeDados()))
    posto = posto || std::regex_match(entrada.path().filename().string(),
                                      std::regex(R"(chat-eu\.db\.ilegivel-\d{8}T\d{6}Z-wal)"));
  EXPECT_TRUE(posto) << "the log is kept aside, not deleted";
}

TEST_F(Cifra, WithoutAKeyringTheStoreDoesNotOpenAndNoFileIsWritten) {
  // dovuro-ponte on a bus that can start no service, so no keyring comes up on demand either.
  escreverArquivo(pasta.caminho() / "barramento.conf", R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)");
  constexpr const char* segredo = "segredo-sem-chaveiro";
  // dbus-run-session starts a private bus from that configuration and runs the program inside it,
  // so the keyring of the session running the tests is not reached.
  Processo ponte("/usr/bin/dbus-run-session",
                 {"--config-file=" + (pasta.caminho() / "barramento.conf").string(), "--", DZ_BINARIOS "/dovuro-ponte"},
                 {{"DOVURO_PONTE_TOKEN", segredo}});
  // A port of 0 means that the program's first line held none, and no request could be made.
  const unsigned porta = portaDaLinha(ponte.primeiraLinha());
  ASSERT_NE(porta, 0u);
  // The request carries the token that the process received in its environment.
  const auto resposta =
      postar(porta, "/banco_abrir", R"({"usuario":"eu"})", {{"Authorization", std::string("Bearer ") + segredo}});
  EXPECT_EQ(resposta.status, 400);
  EXPECT_EQ(Json::parse(resposta.corpo),
            "Não foi possível abrir as mensagens guardadas: a chave delas fica no chaveiro do sistema, que não está "
            "disponível");
  // The key has to be asked for before the file is created. Otherwise a failed start would leave
  // an empty store behind.
  EXPECT_FALSE(fs::exists(arquivo()));
  // Ends the program through its own command, so the wait below is for an ordinary exit.
  postar(porta, "/sair_do_app", "{}", {{"Authorization", std::string("Bearer ") + segredo}});
  ponte.esperar(10);
}

TEST_F(Cifra, AKillAtAnyMomentOfTheConversionLeavesAWholeStoreAndTheNextStartFinishesIt) {
  // Enough rows to make the conversion last: the random part alone adds 200 hex characters to
  // each, about 30 MB in all.
  constexpr int grande = 150000;
  fs::create_directories(pasta.pastaDeDados());
  {
    // The block closes this connection before the first process starts on the same file.
    auto claro = store::abrirBanco(arquivo(), std::nullopt);
    ASSERT_TRUE(claro) << claro.error();
    ASSERT_TRUE((*claro)->executar(
        ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(grande) +
         ") INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) "
         "SELECT 'k' || i, i, 'c', 'o', 'TEXT', 'palavra-secreta-' || i || hex(randomblob(100)), "
         "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '{}' FROM n")
            .c_str()));
  }
  constexpr const char* segredo = "segredo-da-conversao";
  bool cortadaNoMeio = false, concluida = false;
  // The wait before the kill grows by 15 ms a round, from 0 to 585 ms, so kills fall at different
  // steps of the work. Each round starts from what the last kill left, and the loop ends early
  // once a request is answered in full.
  for (int vez = 0; vez < 40 && !concluida; ++vez) {
    Processo ponte(DZ_BINARIOS "/dovuro-ponte", {}, {{"DOVURO_PONTE_TOKEN", segredo}});
    const unsigned porta = portaDaLinha(ponte.primeiraLinha());
    ASSERT_NE(porta, 0u);
    // Sent from another thread because the call waits for the conversion, while this one has to
    // time the kill. The references it captures stay valid: pedido.get() is reached before the
    // round ends.
    auto pedido = std::async(std::launch::async, [&] {
      return postar(porta, "/banco_abrir", R"({"usuario":"eu"})",
                    {{"Authorization", std::string("Bearer ") + segredo}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(15 * vez));
    // SIGKILL cannot be caught, so the process gets no chance to tidy its files.
    ponte.terminar(SIGKILL);
    // Read after the kill, when the request can no longer be pending: 200 means that the answer
    // came first, anything else that the opening was cut.
    concluida = pedido.get().status == 200;
    cortadaNoMeio = cortadaNoMeio || fs::exists(arquivo().string() + "-cifrando");
    const auto conteudo = store::conteudoDoArquivo(arquivo());
    // Plaintext and encrypted are both acceptable here; a moment with no store under the real name
    // is not.
    ASSERT_NE(conteudo, store::Conteudo::nenhum) << "after kill " << vez;
  }
  EXPECT_TRUE(cortadaNoMeio) << "no kill landed while the copy was being written; the check below proves little";
  EXPECT_EQ(ok("banco_abrir", {{"usuario", "eu"}}), nullptr);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM messages"), grande);
  EXPECT_EQ(valor("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(store::conteudoDoArquivo(arquivo()), store::Conteudo::cifrado);
}

TEST_F(Cifra, SigningOutDeletesTheKeyWithTheStore) {
  ok("banco_abrir", {{"usuario", "eu"}});
  // Without this the check after signing out could pass for a key that was never there.
  ASSERT_TRUE(chaveGuardada());
  ok("banco_apagar", {{"usuario", "eu"}});
  EXPECT_EQ(chaveGuardada(), std::nullopt);
  EXPECT_FALSE(fs::exists(arquivo()));
}

TEST_F(Cifra, NoFailureTextHoldsTheKey) {
  deixarBancoEmClaro();
  // Stored beforehand so that the test knows the key the failing conversion will work with and can
  // search the error text for it.
  const auto chave = guardarChaveNova();
  const std::string hex = store::chaveEmTexto(chave);
  // A copy that cannot be written: its name is taken by a folder that is not empty.
  fs::create_directories(arquivo().string() + "-cifrando/ocupada");
  auto aberto = chamar("banco_abrir", {{"usuario", "eu"}});
  ASSERT_FALSE(aberto);
  EXPECT_EQ(aberto.error().find(hex), std::string::npos) << aberto.error();
  EXPECT_EQ(store::conteudoDoArquivo(arquivo()), store::Conteudo::claro) << "the plaintext store is left as it was";
  // With the obstacle gone, the same call must finish the conversion, which shows that the failure
  // left neither the store nor the vault in a state that blocks a retry.
  fs::remove_all(arquivo().string() + "-cifrando");
  EXPECT_TRUE(chamar("banco_abrir", {{"usuario", "eu"}}));
  confereTodasAsMensagens();
}

}  // namespace
}  // namespace dz::teste
