/*
 * Runs SQL over one SQLite connection and keeps its compiled statements for reuse. `preparar`
 * finds or compiles a statement, marks its cache slot busy, binds the values and lends it out; the
 * caller steps it row by row, and its destructor hands the slot back. Statements must therefore
 * end before their connection, which finalises the cache when it closes. Transactions use the same
 * path and roll back on destruction unless they were confirmed.
 */
#include "store/conexao.hpp"

#include <utility>

// The store is built on the engine the project compiles in, never on a system SQLite, which cannot encrypt.
#ifndef SQLITE3MC_VERSION_STRING
#error "store/conexao.cpp must be compiled against the SQLite3 Multiple Ciphers amalgamation"
#endif

namespace dz::store {

// --- Sentenca ---

Sentenca::Sentenca(Sentenca&& outra) noexcept
    : conexao_(outra.conexao_), stmt_(std::exchange(outra.stmt_, nullptr)), emUso_(outra.emUso_) {}

// A moved-from statement has a null `stmt_` and releases nothing, so the slot is freed once.
Sentenca::~Sentenca() {
  if (!stmt_) return;
  if (emUso_) {
    // The reset ends the read the statement may still hold open, and SQLite refuses new bindings
    // on a statement that is midway through its rows.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *emUso_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

Resultado<void> Sentenca::ligar(std::initializer_list<Valor> parametros) {
  // SQLite numbers parameters from 1: {"a", nullptr, 7} binds text to ?1, NULL to ?2 and an
  // integer to ?3.
  int indice = 1;
  for (const auto& parametro : parametros) {
    int codigo = SQLITE_OK;
    if (const auto* n = std::get_if<std::int64_t>(&parametro.v_)) {
      codigo = sqlite3_bind_int64(stmt_, indice, *n);
    } else if (const auto* t = std::get_if<std::string_view>(&parametro.v_)) {
      codigo = sqlite3_bind_text64(stmt_, indice, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      codigo = sqlite3_bind_null(stmt_, indice);
    }
    if (codigo != SQLITE_OK) return falha(conexao_->ultimoErro());
    ++indice;
  }
  return {};
}

Resultado<bool> Sentenca::proxima() {
  const int codigo = sqlite3_step(stmt_);
  if (codigo == SQLITE_ROW) return true;
  if (codigo == SQLITE_DONE) return false;
  // A lock that outlasts the busy timeout also ends up here, as a failure and not as the end of
  // the rows.
  return falha(conexao_->ultimoErro());
}

Resultado<void> Sentenca::executar() {
  for (;;) {
    auto linha = proxima();
    if (!linha) return falha(linha.error());
    if (!*linha) return {};
  }
}

bool Sentenca::nula(int coluna) const { return sqlite3_column_type(stmt_, coluna) == SQLITE_NULL; }

std::int64_t Sentenca::inteiro(int coluna) const { return sqlite3_column_int64(stmt_, coluna); }

std::string Sentenca::texto(int coluna) const { return std::string(trecho(coluna)); }

std::string_view Sentenca::trecho(int coluna) const {
  // The text is asked for before its size, because this call may convert the value and the byte
  // count must be that of the converted text.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, coluna));
  if (!bytes) return {};
  return std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, coluna)));
}

std::optional<std::string> Sentenca::textoOuNulo(int coluna) const {
  // The type is checked before the value is read, since SQLite leaves it undefined after a
  // conversion.
  if (nula(coluna)) return std::nullopt;
  return texto(coluna);
}

std::optional<std::int64_t> Sentenca::inteiroOuNulo(int coluna) const {
  if (nula(coluna)) return std::nullopt;
  return inteiro(coluna);
}

// --- Conexao ---

Resultado<ConexaoAberta> Conexao::abrir(const std::filesystem::path& arquivo) {
  sqlite3* handle = nullptr;
  const int codigo = sqlite3_open_v2(arquivo.c_str(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before the check, so a failed open is closed on return. The handle may be null when
  // memory ran out; constructor and destructor both accept that.
  ConexaoAberta conexao(new Conexao(handle), [](Conexao* aberta) { delete aberta; });
  if (codigo != SQLITE_OK) return falha(handle ? conexao->ultimoErro() : sqlite3_errstr(codigo));
  return conexao;
}

Conexao::Conexao(sqlite3* handle) : handle_(handle) {
  // The hook keeps `this`, so the object must stay at one address. It also fires for rollbacks
  // SQLite makes by itself after an error.
  if (handle_)
    sqlite3_rollback_hook(
        handle_, [](void* conexao) { static_cast<Conexao*>(conexao)->usuariosGravados_.clear(); }, this);
}

Conexao::~Conexao() {
  // Finalised before the close: `sqlite3_close_v2` would otherwise keep the connection alive until
  // its last statement went.
  for (auto& [sql, preparada] : cache_) sqlite3_finalize(preparada.stmt);
  sqlite3_close_v2(handle_);
}

Resultado<void> Conexao::executar(const char* sql) {
  char* mensagem = nullptr;
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, &mensagem) == SQLITE_OK) return {};
  // Copied before the free, as the message belongs to SQLite's allocator.
  std::string texto = mensagem ? mensagem : ultimoErro();
  sqlite3_free(mensagem);
  return falha(texto);
}

Resultado<Sentenca> Conexao::preparar(std::string_view sql, std::initializer_list<Valor> parametros) {
  auto achada = cache_.find(sql);
  // The key is the exact SQL text. A first use compiles and caches it; a nested use of the same
  // text finds it busy and compiles a second copy outside the cache.
  if (achada == cache_.end() || achada->second.emUso) {
    sqlite3_stmt* stmt = nullptr;
    const bool guardar = achada == cache_.end();
    const unsigned flags = guardar ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr) != SQLITE_OK) {
      return falha(ultimoErro());
    }
    if (guardar) {
      achada = cache_.emplace(std::string(sql), Preparada{stmt}).first;
    } else {
      // The cached copy is busy (a statement used again while its rows are still being read): this use gets its
      // own copy, finalised when done.
      Sentenca propria(*this, stmt, nullptr);
      if (auto ligado = propria.ligar(parametros); !ligado) return falha(ligado.error());
      return propria;
    }
  }
  achada->second.emUso = true;
  // The pointer to the flag stays valid as the cache grows, because an unordered_map never moves
  // its elements. If binding fails, this object's destructor frees the slot again.
  Sentenca sentenca(*this, achada->second.stmt, &achada->second.emUso);
  if (auto ligado = sentenca.ligar(parametros); !ligado) return falha(ligado.error());
  return sentenca;
}

Resultado<void> Conexao::executar(std::string_view sql, std::initializer_list<Valor> parametros) {
  auto sentenca = preparar(sql, parametros);
  if (!sentenca) return falha(sentenca.error());
  return sentenca->executar();
}

std::string Conexao::ultimoErro() const { return sqlite3_errmsg(handle_); }

// --- Transacao ---

Resultado<Transacao> Transacao::iniciar(Conexao& conexao) {
  // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
  // through the work.
  if (auto feito = conexao.executar("BEGIN IMMEDIATE", {}); !feito) return falha(feito.error());
  return Transacao(conexao);
}

Resultado<void> Transacao::confirmar() {
  // On failure `conexao_` stays set, which leaves the rollback to the destructor.
  if (auto feito = conexao_->executar("COMMIT", {}); !feito) return feito;
  conexao_ = nullptr;
  return {};
}

Transacao::~Transacao() {
  if (!conexao_) return;
  // Only roll back when a transaction is still open: a failed COMMIT or a statement error may already have ended it.
  if (!sqlite3_get_autocommit(conexao_->handle())) (void)conexao_->executar("ROLLBACK", {});
}

}  // namespace dz::store
