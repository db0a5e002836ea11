#include "store/indice_de_busca.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace dz::store {

namespace {

// Whether a row belongs in the index, and what it contributes, for the row named `X` (new or old in a trigger, the
// table in the backlog's select). Hidden, deleted and unsent rows stay out, so no search can meet them.
#define DZ_PESQUISAVEL(X)                                                          \
  "(" X ".id IS NOT NULL AND " X ".deleted_at IS NULL AND " X ".hidden = 0 AND " X \
  ".type IN "                                                                      \
  "('TEXT','IMAGE','VIDEO','DOCUMENT','AUDIO') AND (" X ".content IS NOT NULL OR " X ".type = 'DOCUMENT'))"
// A document is also found by the names of its files. A record that is not JSON has none, and only attachments that
// are objects are read, so no odd record can fail the write that stores it.
#define DZ_NOMES_DE_ARQUIVO(X)                              \
  "CASE WHEN " X ".type = 'DOCUMENT' AND json_valid(" X     \
  ".data) THEN (SELECT group_concat(json_extract(a.value, " \
  "'$.fileName'), char(10)) FROM json_each(" X ".data, '$.attachments') AS a WHERE a.type = 'object') END"
// Rows of the backlog are the slices' to index, as they stand when their turn comes.
#define DZ_FORA_DO_ATRASO(X) "NOT EXISTS (SELECT 1 FROM messages_search_backlog WHERE up_to >= " X ".id)"

// Trigrams without accents or case: a term of three or more characters matches anywhere, inside a word or a web
// address. Contentless, since the text is in `messages` already; keyed by the server id, which search orders by
// and which, unlike a rowid, no VACUUM renumbers.
constexpr const char* indice =
    "CREATE VIRTUAL TABLE messages_search USING fts5(content, file_names, content='', contentless_delete=1, "
    "tokenize='trigram remove_diacritics 1'); "
    "CREATE TABLE messages_search_backlog (up_to INTEGER NOT NULL); "
    "INSERT INTO messages_search_backlog (up_to) SELECT MAX(id) FROM messages HAVING MAX(id) IS NOT NULL;";

constexpr const char* gatilhos =
    "CREATE TRIGGER IF NOT EXISTS messages_search_insert AFTER INSERT ON messages WHEN " DZ_PESQUISAVEL(
        "new") " AND " DZ_FORA_DO_ATRASO("new") " BEGIN INSERT INTO messages_search (rowid, content, file_names) "
                                                "VALUES (new.id, new.content, " DZ_NOMES_DE_ARQUIVO("new") "); END; "
    "CREATE TRIGGER IF NOT EXISTS messages_search_delete AFTER DELETE ON messages WHEN " DZ_PESQUISAVEL(
        "old") " AND " DZ_FORA_DO_ATRASO("old") " BEGIN DELETE FROM messages_search WHERE rowid = old.id; END; "
    // Only what the index holds counts as a change: a reaction or a read mark costs no index write.
    "CREATE TRIGGER IF NOT EXISTS messages_search_update AFTER UPDATE ON messages WHEN old.id IS NOT new.id OR "
    "old.type IS NOT new.type OR old.content IS NOT new.content OR old.deleted_at IS NOT new.deleted_at OR "
    "old.hidden IS NOT new.hidden OR (new.type = 'DOCUMENT' AND old.data IS NOT new.data) BEGIN "
    "DELETE FROM messages_search WHERE rowid = old.id AND " DZ_PESQUISAVEL("old") " AND " DZ_FORA_DO_ATRASO(
        "old") "; "
               "INSERT INTO messages_search (rowid, content, file_names) SELECT new.id, new.content, " DZ_NOMES_DE_ARQUIVO(
                   "new") " WHERE " DZ_PESQUISAVEL("new") " AND " DZ_FORA_DO_ATRASO("new") "; END;";

constexpr const char* indexarFaixa =
    "INSERT INTO messages_search (rowid, content, file_names) SELECT m.id, m.content, " DZ_NOMES_DE_ARQUIVO(
        "m") " FROM messages AS m WHERE m.id <= ?1 AND m.id > ?2 AND " DZ_PESQUISAVEL("m");

#undef DZ_PESQUISAVEL
#undef DZ_NOMES_DE_ARQUIVO
#undef DZ_FORA_DO_ATRASO

Resultado<bool> existe(Conexao& conexao, const char* tabela) {
  auto consulta = conexao.preparar("SELECT 1 FROM sqlite_schema WHERE name = ?1", {tabela});
  if (!consulta) return falha(consulta.error());
  return consulta->proxima();
}

// The first column of the first row, none when there is no row.
Resultado<std::optional<std::int64_t>> primeiroInteiro(Conexao& conexao, const char* sql,
                                                       std::initializer_list<Valor> parametros) {
  auto consulta = conexao.preparar(sql, parametros);
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  if (!*linha) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(consulta->inteiro(0));
}

// Rows indexed between two looks at the clock: few enough that a slice ends within a fraction of a millisecond of
// its budget, whatever the texts weigh, and enough that the look-up of each step's bounds costs little.
constexpr std::int64_t linhasPorPasso = 48;
// FTS5's own merge setting, which every other write keeps, and the pages a backlog step merges in its place.
constexpr std::int64_t fusaoAutomatica = 4;
constexpr std::int64_t paginasDeFusaoPorPasso = 32;
constexpr const char* ajustarFusao = "INSERT INTO messages_search (messages_search, rank) VALUES (?1, ?2)";

// Moves on at every open, so a chain of slices started for an earlier open ends.
std::atomic<std::uint64_t> aberturas{0};

void proximaParte(Contexto contexto, std::string conta, std::uint64_t abertura) {
  if (aberturas.load() != abertura) return;
  auto resto = contexto.estado.comBancoDaConta(conta, [](Conexao& conexao) { return indexarUmaParte(conexao); });
  if (!resto) return;
  // A store command waiting for the lock gets it between the slice, its log's write-back and the next slice.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (!contexto.estado.comBancoDaConta(conta, [](Conexao& conexao) { return devolverODiario(conexao); })) return;
  if (!*resto) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
  auto seguir = contexto.emSegundoPlano;
  seguir([contexto = std::move(contexto), conta = std::move(conta), abertura]() mutable {
    proximaParte(std::move(contexto), std::move(conta), abertura);
  });
}

}  // namespace

Resultado<void> prepararIndiceDeBusca(Conexao& conexao) {
  return emTransacao(conexao, [&]() -> Resultado<void> {
    auto tem = existe(conexao, "messages_search");
    if (!tem) return falha(tem.error());
    if (!*tem) {
      if (auto feito = conexao.executar(indice); !feito) return feito;
    }
    return conexao.executar(gatilhos);
  });
}

Resultado<bool> indexarUmaParte(Conexao& conexao, double orcamentoMs) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(orcamentoMs);
  return emTransacao(conexao, [&]() -> Resultado<bool> {
    auto ate = primeiroInteiro(conexao, "SELECT up_to FROM messages_search_backlog", {});
    if (!ate) return falha(ate.error());
    if (!*ate) return false;
    std::int64_t topo = **ate;
    // Newest first means every step's rows come below the last one's, so FTS5 writes each step as a segment of its
    // own; its automatic merges would then come in lumps of tens of milliseconds. Inside the slice they are off, and
    // each step merges a few pages instead, so a step's time stays bounded.
    if (auto feito = conexao.executar(ajustarFusao, {"automerge", 0}); !feito) return falha(feito.error());
    // The clock is read between steps of a few dozen rows, so the slice, and the store lock with it, ends on time
    // however long a row takes; what the commit then writes is bounded by the same few milliseconds of rows.
    do {
      auto desde = primeiroInteiro(conexao, "SELECT id FROM messages WHERE id <= ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2",
                                   {topo, linhasPorPasso});
      if (!desde) return falha(desde.error());
      if (auto feito = conexao.executar(indexarFaixa, {topo, desde->value_or(INT64_MIN)}); !feito)
        return falha(feito.error());
      if (auto feito = conexao.executar(ajustarFusao, {"merge", paginasDeFusaoPorPasso}); !feito)
        return falha(feito.error());
      if (!*desde) {
        if (auto feito = conexao.executar(ajustarFusao, {"automerge", fusaoAutomatica}); !feito)
          return falha(feito.error());
        if (auto feito = conexao.executar("DELETE FROM messages_search_backlog", {}); !feito)
          return falha(feito.error());
        return false;
      }
      topo = **desde;
    } while (std::chrono::steady_clock::now() < fim);
    if (auto feito = conexao.executar(ajustarFusao, {"automerge", fusaoAutomatica}); !feito)
      return falha(feito.error());
    if (auto feito = conexao.executar("UPDATE messages_search_backlog SET up_to = ?1", {topo}); !feito)
      return falha(feito.error());
    return true;
  });
}

Resultado<void> devolverODiario(Conexao& conexao) { return conexao.executar("PRAGMA wal_checkpoint(PASSIVE)"); }

void indexarEmSegundoPlano(Contexto& contexto, const std::string& conta) {
  const std::uint64_t abertura = ++aberturas;
  auto iniciar = contexto.emSegundoPlano;
  if (!iniciar) return;
  const auto atraso = contexto.estado.comBancoDaConta(conta, [](Conexao& conexao) -> Resultado<bool> {
    auto consulta = conexao.preparar("SELECT 1 FROM messages_search_backlog");
    if (!consulta) return falha(consulta.error());
    return consulta->proxima();
  });
  if (!atraso || !*atraso) return;
  iniciar([contexto, conta, abertura]() mutable { proximaParte(std::move(contexto), std::move(conta), abertura); });
}

}  // namespace dz::store
