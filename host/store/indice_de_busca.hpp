#pragma once
// The full-text index behind the search over the whole history: an FTS5 table of every searchable message, kept in
// step by triggers on `messages`, so every write path (ingest, the outbox, the history import, clearing) updates it
// in its own transaction without knowing it exists.
//
// A store written before the index existed gets it at its next open, with a backlog: the rows up to the highest
// server id of that moment. The triggers leave the backlog's rows alone, and background slices index it newest
// first, a few milliseconds under the store lock at a time, each slice watching the clock; until it is done, searches
// answer the part indexed so far, which is always every message above some server id.
#include <string>

#include "base/comando.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// Creates the index and its triggers when the store lacks them; a store that already holds messages then gets the
/// backlog. Runs at every open, after the schema migration.
Resultado<void> prepararIndiceDeBusca(Conexao& conexao);

/// Indexes one slice of the backlog, newest first, in one transaction that ends once `orcamentoMs` is spent (a few
/// dozen rows past it at most); answers whether backlog remains.
Resultado<bool> indexarUmaParte(Conexao& conexao, double orcamentoMs = 8);

/// Writes the write-ahead log back into the store, as far as no reader holds it: run after every slice, so that
/// the log is never left to grow to the size at which a commit writes it back itself, a stretch of tens of
/// milliseconds under the store lock.
Resultado<void> devolverODiario(Conexao& conexao);

/// Works the backlog of account `conta`'s store, when it has one, off in the background, one slice per task, each
/// followed by `devolverODiario`, pausing between them so the commands waiting for the store lock get it. Stops when
/// the backlog is done, when another store is opened, or at the first failure (the next open takes it up again).
void indexarEmSegundoPlano(Contexto& contexto, const std::string& conta);

}  // namespace dz::store
