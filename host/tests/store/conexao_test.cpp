// The SQLite access layer: statements reused per connection, errors as SQLite's text, transactions that roll back
// unless committed.
#include "store/conexao.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"

namespace dz::store {
namespace {

// Gives each test a new database file with a single table t. Its primary key and its NOT NULL
// column are there for the tests to violate.
class ConexaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto aberta = Conexao::abrir(pasta.caminho() / "t.db");
    ASSERT_TRUE(aberta);
    conexao = std::move(*aberta);
    ASSERT_TRUE(conexao->executar("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER NOT NULL)"));
  }
  // Returns -1 when the query cannot be prepared, a value no real count can equal.
  std::int64_t contar() {
    auto s = conexao->preparar("SELECT COUNT(*) FROM t");
    EXPECT_TRUE(s && s->proxima().value_or(false));
    return s ? s->inteiro(0) : -1;
  }

  // Declared before the connection so that it is destroyed after it: the database is closed before
  // its folder goes.
  teste::PastaTemporaria pasta;
  // Holds no connection and no deleter until SetUp moves an open one in.
  ConexaoAberta conexao{nullptr, nullptr};
};

TEST_F(ConexaoTest, ReusesOneStatementPerTextAndGivesANestedUseItsOwn) {
  // Walks SQLite's own list of the connection's statements, which includes those cached but not in
  // use, so it sees what the cache keeps alive.
  const auto preparadas = [&] {
    int n = 0;
    for (auto* s = sqlite3_next_stmt(conexao->handle(), nullptr); s; s = sqlite3_next_stmt(conexao->handle(), s)) ++n;
    return n;
  };
  const char* consulta = "SELECT v FROM t WHERE k = ?1";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(conexao->executar("INSERT INTO t VALUES (?1, ?2)", {std::to_string(i), i}));
  for (int i = 0; i < 3; ++i) {
    auto s = conexao->preparar(consulta, {std::to_string(i)});
    ASSERT_TRUE(s && s->proxima().value());
    EXPECT_EQ(s->inteiro(0), i) << "each use starts with fresh bindings";
  }
  // Taken once the text has been used and released three times. The counts below are relative to
  // it, so other cached statements do not matter.
  const int emCache = preparadas();
  {
    auto primeira = conexao->preparar(consulta, {"1"});
    ASSERT_TRUE(primeira && primeira->proxima().value());
    // The first use has not been released, so sharing its statement would rebind it and move it
    // from row 1 to row 2.
    auto aninhada = conexao->preparar(consulta, {"2"});
    ASSERT_TRUE(aninhada && aninhada->proxima().value());
    EXPECT_EQ(aninhada->inteiro(0), 2);
    EXPECT_EQ(primeira->inteiro(0), 1) << "the nested use did not disturb the first";
    EXPECT_EQ(preparadas(), emCache + 1);
  }
  EXPECT_EQ(preparadas(), emCache) << "the nested copy is finalised, the cached one kept";
}

TEST_F(ConexaoTest, ErrorsCarrySqlitesOwnText) {
  EXPECT_EQ(conexao->preparar("SELEC 1").error(), "near \"SELEC\": syntax error");
  ASSERT_TRUE(conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"a", 1}));
  // Same text as the insert above, so the cached statement runs, fails and must come back usable
  // for the next call, which fails for another reason.
  EXPECT_EQ(conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"a", 2}).error(), "UNIQUE constraint failed: t.k");
  EXPECT_EQ(conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"b", nullptr}).error(),
            "NOT NULL constraint failed: t.v");
  EXPECT_EQ(contar(), 1) << "the cached statement still works after its failure";
}

TEST_F(ConexaoTest, TransactionsCommitOnlyWhenConfirmed) {
  {
    // Leaves its scope without being confirmed, and that alone must undo the insert.
    auto transacao = Transacao::iniciar(*conexao);
    ASSERT_TRUE(transacao);
    ASSERT_TRUE(conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"perdida", 1}));
  }
  EXPECT_EQ(contar(), 0);

  // The first insert succeeds and the second repeats its key. Returning the failure has to undo
  // both, so the count below is 0, not 1.
  auto falhou = emTransacao(*conexao, [&]() -> Resultado<int> {
    if (auto feito = conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"x", 1}); !feito) return falha(feito.error());
    if (auto feito = conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"x", 2}); !feito) return falha(feito.error());
    return 1;
  });
  EXPECT_EQ(falhou.error(), "UNIQUE constraint failed: t.k");
  EXPECT_EQ(contar(), 0);

  auto feito = emTransacao(*conexao, [&]() -> Resultado<int> {
    if (auto f = conexao->executar("INSERT INTO t VALUES (?1, ?2)", {"y", 1}); !f) return falha(f.error());
    return 7;
  });
  EXPECT_EQ(feito.value(), 7);
  EXPECT_EQ(contar(), 1);
  // SQLite reports autocommit as on when no transaction is open, so this catches one left behind.
  EXPECT_TRUE(sqlite3_get_autocommit(conexao->handle()));
}

// The engine the store is built on: full-text search with the trigram tokenizer, folding case and accents, and
// double-quoted strings refused as text.
TEST_F(ConexaoTest, TheEngineSearchesTextByTrigramsAcrossCaseAndAccentsAndRefusesQuotedStrings) {
  ASSERT_TRUE(conexao->executar(
      "CREATE VIRTUAL TABLE busca USING fts5(texto, tokenize = 'trigram remove_diacritics 1'); "
      "INSERT INTO busca VALUES ('SÃO PAULO'), ('Ação direta'), ('veja https://www.exemplo.com.br/x'), ('nada');"));
  for (const auto& [termo, achado] : std::vector<std::pair<std::string, std::string>>{
           {"sao", "SÃO PAULO"}, {"acao", "Ação direta"}, {"exemplo.com", "veja https://www.exemplo.com.br/x"}}) {
    // The added quotes make the term an FTS5 string; without them the dot in "exemplo.com" would
    // be read as query syntax.
    auto s = conexao->preparar("SELECT texto FROM busca WHERE busca MATCH ?1", {"\"" + termo + "\""});
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE(s->proxima().value_or(false)) << termo;
    EXPECT_EQ(s->texto(0), achado);
    // A second step must find no row, so the term matches its own text and none of the other
    // three.
    EXPECT_FALSE(s->proxima().value_or(true)) << termo;
  }
  // Table t has no such column. SQLite can be built to read an unknown double-quoted name as a
  // string, which would turn a misspelt column into a constant.
  EXPECT_TRUE(conexao->executar("SELECT \"texto\" FROM t").error().starts_with("no such column"));
}

}  // namespace
}  // namespace dz::store
