// Opening and deleting account stores, and the guard every other store command goes through.
#include <gtest/gtest.h>

#include "store/banco_de_teste.hpp"

namespace dz::teste {
namespace {

// The base fixture opens account "eu" in SetUp; the empty override leaves a test with no store
// open, which the tests of refused openings and of the unopened state depend on.
class Abertura : public BancoDeTeste {
 protected:
  void SetUp() override {}  // each test opens what it needs
  // Must follow the store's own naming, since tests plant and look for files through it: account
  // "u-1" lives in chat-u-1.db.
  std::filesystem::path arquivo(const std::string& conta) { return pasta.pastaDeDados() / ("chat-" + conta + ".db"); }
};

TEST_F(Abertura, AFreshAccountGetsVersionOneWithAllTablesAndIndexes) {
  ok("banco_abrir", {{"usuario", "u-1"}});
  EXPECT_TRUE(std::filesystem::exists(arquivo("u-1")));
  EXPECT_EQ(valor("PRAGMA user_version"), "1");
  EXPECT_EQ(valor("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(valor("PRAGMA foreign_keys"), "1");
  // group_concat follows the order its rows arrive in, so the sorting sits in the inner SELECT. A
  // table added to the schema has to be added to this list in its alphabetical place.
  EXPECT_EQ(valor("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
                  "ORDER BY name)"),
            "conversations,messages,messages_search,messages_search_backlog,messages_search_config,"
            "messages_search_data,messages_search_docsize,messages_search_idx,sync_state,users")
      << "the four tables, and the search index with its FTS5 tables and its backlog";
  // The name filter leaves out the indexes SQLite creates by itself for keys, whose names start
  // with sqlite_.
  EXPECT_EQ(valor("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'index' "
                  "AND name LIKE 'idx_%' ORDER BY name)"),
            "idx_conv_list,idx_msg_conv_id,idx_msg_pending,idx_msg_public");
}

TEST_F(Abertura, ReopeningRunsNoMigrationAndANewerFileIsLeftAlone) {
  ok("banco_abrir", {{"usuario", "u1"}});
  // The dropped index is the marker: a migration run again would bring it back. Version 2 stands
  // for a file written by a newer schema, which must open without being changed or marked down.
  sql("DROP INDEX idx_msg_public; PRAGMA user_version = 2;");
  ok("banco_abrir", {{"usuario", "u1"}});
  EXPECT_EQ(valor("PRAGMA user_version"), "2");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_msg_public'"), 0);

  // Back at the current version with the index still missing, so an opening that repaired or
  // repeated version 1 would show up here.
  sql("PRAGMA user_version = 1;");
  ok("banco_abrir", {{"usuario", "u1"}});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_msg_public'"), 0)
      << "version 1 is not migrated again";
}

TEST_F(Abertura, AccountIdsAreLettersDigitsAndDashOnly) {
  struct Caso {
    std::string conta;
    bool aceita;
  };
  // The id becomes part of a file name, so separators and dots must be refused before a path is
  // built. "joão" shows that letters means ASCII letters, and "-" alone shows that no letter or
  // digit is required.
  for (const auto& [conta, aceita] : std::vector<Caso>{{"abc-DEF-123", true},
                                                       {"123-456", true},
                                                       {"-", true},
                                                       {"", false},
                                                       {"a/b", false},
                                                       {"..", false},
                                                       {"../fora", false},
                                                       {"joão", false},
                                                       {"a b", false},
                                                       {"a_b", false},
                                                       {"a.b", false}}) {
    SCOPED_TRACE(conta);
    auto aberto = chamar("banco_abrir", {{"usuario", conta}});
    if (aceita) {
      EXPECT_TRUE(aberto);
      EXPECT_TRUE(std::filesystem::exists(arquivo(conta)));
    } else {
      EXPECT_EQ(aberto.error(), "Conta inválida");
    }
  }
}

// Two kinds of refusal are covered: an id rejected by its form, and a valid id whose file cannot
// be opened. After both, the value written to A and the account name must still be there, so the
// switch may happen only once the new store is ready.
TEST_F(Abertura, RefusedOpeningKeepsThePreviousStore) {
  ok("banco_abrir", {{"usuario", "a"}});
  ok("estado_gravar", {{"chave", "k"}, {"valor", "de A"}});
  EXPECT_EQ(chamar("banco_abrir", {{"usuario", "x/y"}}).error(), "Conta inválida");
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), "de A");
  EXPECT_EQ(estado.conta().value(), "a");

  // A file SQLite cannot read: its own text, and A stays open.
  escreverArquivo(arquivo("lixo"), std::string(4096, 'x'));
  auto ruim = chamar("banco_abrir", {{"usuario", "lixo"}});
  ASSERT_FALSE(ruim);
  EXPECT_EQ(ruim.error(), "file is not a database");
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), "de A");
  EXPECT_EQ(estado.conta().value(), "a");
}

TEST_F(Abertura, ADataDirectoryThatCannotBeCreatedAnswersTheSystemsText) {
  escreverArquivo(pasta.caminho() / "arquivo", "não é pasta");
  // A regular file stands where the data directory should be, so creating folders under it fails.
  // The system's wording varies, so the test asks just for some text other than the account error.
  setenv("XDG_DATA_HOME", (pasta.caminho() / "arquivo").c_str(), 1);
  auto aberto = chamar("banco_abrir", {{"usuario", "a"}});
  ASSERT_FALSE(aberto);
  EXPECT_NE(aberto.error(), "Conta inválida");
  EXPECT_FALSE(aberto.error().empty());
  // Nothing was open before, and the failed opening must not leave a half-open store behind.
  EXPECT_EQ(chamar("conversas").error(), "Banco local ainda não foi aberto");
}

// Unlike a failed opening, a failed deletion does not keep the previous store: it is closed first,
// and stays closed although the files could not be reached.
TEST_F(Abertura, DeletingWhenTheDataDirectoryCannotBeCreatedClosesTheStoreAndAnswersTheSystemsText) {
  ok("banco_abrir", {{"usuario", "a"}});
  escreverArquivo(pasta.caminho() / "arquivo", "não é pasta");
  setenv("XDG_DATA_HOME", (pasta.caminho() / "arquivo").c_str(), 1);
  auto apagado = chamar("banco_apagar", {{"usuario", "a"}});
  ASSERT_FALSE(apagado) << "the data was not deleted, so this is no success";
  EXPECT_NE(apagado.error(), "Conta inválida");
  EXPECT_FALSE(apagado.error().empty());
  EXPECT_EQ(chamar("conversas").error(), "Banco local ainda não foi aberto");
}

TEST_F(Abertura, AFailedMigrationLeavesTheFileAtVersionZeroAndThePreviousStoreOpen) {
  ok("banco_abrir", {{"usuario", "a"}});
  ok("estado_gravar", {{"chave", "k"}, {"valor", "de A"}});
  // A version-0 file whose messages table lacks a column of a later index: the batch fails midway.
  {
    // The inner block closes this raw connection before banco_abrir opens the same file. A new
    // SQLite file has user_version 0, which is what makes the opening migrate it.
    auto velho = store::Conexao::abrir(arquivo("velho"));
    ASSERT_TRUE(velho);
    ASSERT_TRUE(
        (*velho)->executar("CREATE TABLE messages (key TEXT, id INTEGER, conversation_id TEXT, public_id TEXT)"));
  }
  auto aberto = chamar("banco_abrir", {{"usuario", "velho"}});
  ASSERT_FALSE(aberto);
  EXPECT_EQ(aberto.error(), "no such column: local_status");
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), "de A");
  EXPECT_EQ(estado.conta().value(), "a");

  // Looks at the file through a fresh connection, because the open store is still A's. The text "0
  // 0" means version 0 and none of the three named objects, so what the batch made before its
  // failing index was rolled back.
  auto velho = store::Conexao::abrir(arquivo("velho"));
  ASSERT_TRUE(velho);
  auto consulta = (*velho)->preparar(
      "SELECT (SELECT user_version FROM pragma_user_version) || ' ' || "
      "(SELECT COUNT(*) FROM sqlite_master WHERE name IN ('conversations', 'idx_conv_list', 'idx_msg_public'))");
  ASSERT_TRUE(consulta);
  ASSERT_TRUE(consulta->proxima().value_or(false));
  EXPECT_EQ(consulta->texto(0), "0 0") << "nothing of the batch stays";
}

TEST_F(Abertura, OpeningAnotherAccountSwitchesEveryCommandToItsFile) {
  ok("banco_abrir", {{"usuario", "a"}});
  ok("estado_gravar", {{"chave", "k"}, {"valor", "de A"}});
  ok("banco_abrir", {{"usuario", "a"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), "de A") << "opening the open store again succeeds";

  ok("banco_abrir", {{"usuario", "b"}});
  EXPECT_EQ(estado.conta().value(), "b");
  // A key that was never written reads as JSON null and not as an error, which also proves that B
  // does not see A's value.
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), nullptr);
  ok("estado_gravar", {{"chave", "k"}, {"valor", "de B"}});
  ok("banco_abrir", {{"usuario", "a"}});
  EXPECT_EQ(ok("estado_ler", {{"chave", "k"}}), "de A") << "A's file was untouched";
}

TEST_F(Abertura, DeletingAnyAccountClosesTheOpenStoreAndRemovesThatAccountsData) {
  // B is opened first so that its file exists, then A, so the account being deleted is not the
  // open one.
  ok("banco_abrir", {{"usuario", "b"}});
  ok("banco_abrir", {{"usuario", "a"}});
  const auto midiaDeB = pasta.pastaDeDados() / "midia" / "chat-b";
  escreverArquivo(midiaDeB / "x.jpg", "jpg");
  escreverArquivo(pasta.pastaDeDados() / "midia" / "chat-a" / "y.jpg", "jpg");

  ok("banco_apagar", {{"usuario", "b"}});
  EXPECT_EQ(chamar("conversas").error(), "Banco local ainda não foi aberto");
  EXPECT_EQ(estado.conta().error(), "Nenhuma conta aberta");
  EXPECT_FALSE(std::filesystem::exists(midiaDeB));
  // In WAL mode SQLite keeps two side files next to the database; left behind, they would still
  // hold the deleted account's data.
  for (const char* sufixo : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(arquivo("b").string() + sufixo)) << sufixo;
  }
  EXPECT_TRUE(std::filesystem::exists(arquivo("a")));
  EXPECT_TRUE(std::filesystem::exists(pasta.pastaDeDados() / "midia" / "chat-a" / "y.jpg"));

  // Deleting an account that has no files succeeds, so the command can be repeated.
  ok("banco_apagar", {{"usuario", "nunca-existiu"}});
}

TEST_F(Abertura, DeletingWithABadIdStillClosesTheStoreAndTouchesNoFiles) {
  ok("banco_abrir", {{"usuario", "a"}});
  escreverArquivo(pasta.pastaDeDados() / "midia" / "x" / "y", "y");
  // Used as a path, this id would climb out of its folder towards midia/x. The check on its form
  // must come before any removal, yet after the store is closed.
  EXPECT_EQ(chamar("banco_apagar", {{"usuario", "../midia/x"}}).error(), "Conta inválida");
  EXPECT_EQ(chamar("conversas").error(), "Banco local ainda não foi aberto");
  EXPECT_TRUE(std::filesystem::exists(pasta.pastaDeDados() / "midia" / "x" / "y"));
  EXPECT_TRUE(std::filesystem::exists(arquivo("a")));
}

TEST_F(Abertura, EveryStoreCommandNeedsAnOpenStore) {
  // The arguments are well formed for each command, so that the answer comes from the missing
  // store and not from the argument checks. A new store command belongs in this list.
  const std::vector<std::pair<std::string, Json>> comandos{
      {"ingerir", {{"msgs", Json::array()}, {"eu", "u"}, {"aberta", nullptr}, {"fonte", "sync"}}},
      {"gravar_conversas", {{"lista", Json::array()}}},
      {"inserir_local", {{"mensagem", Json::object()}}},
      {"status_local", {{"chave", "k"}, {"status", "FAILED"}}},
      {"remover_local", {{"chave", "k"}}},
      {"pendentes", Json::object()},
      {"apagada", {{"conversa", "c"}, {"id", 1}, {"escopo", "me"}, {"quando", "t"}}},
      {"reacoes", {{"id", 1}, {"reacoes", Json::array()}}},
      {"ajustar_conversa", {{"id", "c"}, {"patch", Json::object()}}},
      {"minha_leitura", {{"conversa", "c"}, {"ate", 1}, {"eu", "u"}}},
      {"marcar_saida", {{"ids", Json::array()}, {"quando", "t"}}},
      {"limpar_ate", {{"conversa", "c"}, {"ate", 1}}},
      {"conversas", Json::object()},
      {"conversa", {{"id", "c"}}},
      {"mensagens", {{"conversa", "c"}, {"antesDe", nullptr}, {"limite", nullptr}}},
      {"mensagens_ao_redor", {{"conversa", "c"}, {"id", 1}, {"limite", 5}}},
      {"buscar", {{"termo", "x"}}},
      {"buscar_mensagens", {{"termo", "xyz"}}},
      {"com_midia", Json::object()},
      {"usuarios", Json::object()},
      {"total_nao_lidas", Json::object()},
      {"estado_ler", {{"chave", "k"}}},
      {"estado_gravar", {{"chave", "k"}, {"valor", nullptr}}},
  };
  for (const auto& [nome, args] : comandos) {
    EXPECT_EQ(chamar(nome, args).error(), "Banco local ainda não foi aberto") << nome;
  }
  ok("banco_abrir", {{"usuario", "a"}});
  // An exception leaving the callback marks the store as unusable: from then on commands answer
  // "Banco ocupado", and neither opening nor deleting clears it. The explicit return type is
  // needed because the lambda only throws.
  EXPECT_THROW(estado.comBanco([](store::Conexao&) -> Resultado<int> { throw std::runtime_error("x"); }),
               std::runtime_error);
  for (const auto& [nome, args] : comandos) EXPECT_EQ(chamar(nome, args).error(), "Banco ocupado") << nome;
  EXPECT_EQ(chamar("banco_abrir", {{"usuario", "a"}}).error(), "Banco ocupado");
  EXPECT_EQ(chamar("banco_apagar", {{"usuario", "a"}}).error(), "Banco ocupado");
}

}  // namespace
}  // namespace dz::teste
