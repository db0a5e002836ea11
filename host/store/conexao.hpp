#pragma once
// The SQLite access layer: one connection, the statements it has prepared, and the transaction guard.
//
// Not thread-safe: the host only touches a connection under Estado's `banco` lock. Every failure comes back as a
// value carrying SQLite's own text, which the commands answer unchanged.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "base/estado.hpp"
#include "base/resultado.hpp"

namespace dz::store {

class Conexao;

/// One value bound to a statement parameter. Text is copied into the statement, so temporaries are fine.
class Valor {
 public:
  Valor(std::nullptr_t) {}
  Valor(std::int64_t v) : v_(v) {}
  Valor(int v) : v_(std::int64_t{v}) {}
  Valor(std::string_view v) : v_(v) {}
  Valor(const std::string& v) : v_(std::string_view(v)) {}
  Valor(const char* v) : v_(std::string_view(v)) {}
  Valor(const std::optional<std::string>& v) {
    if (v) v_ = std::string_view(*v);
  }
  Valor(std::optional<std::string_view> v) {
    if (v) v_ = *v;
  }
  Valor(const std::optional<std::int64_t>& v) {
    if (v) v_ = *v;
  }

 private:
  friend class Sentenca;
  std::variant<std::monostate, std::int64_t, std::string_view> v_;
};

/// A prepared statement in use. Borrowed from its connection's cache (or, when the cached one is busy, prepared just
/// for this use); on destruction it is reset and its bindings cleared, ready for the next caller. Must not outlive
/// the connection.
class Sentenca {
 public:
  Sentenca(Sentenca&& outra) noexcept;
  Sentenca& operator=(Sentenca&&) = delete;
  ~Sentenca();

  /// Steps once: true when a row is ready to be read, false when the statement is done.
  Resultado<bool> proxima();
  /// Steps until done, for statements whose rows nobody reads.
  Resultado<void> executar();

  bool nula(int coluna) const;
  std::int64_t inteiro(int coluna) const;
  std::string texto(int coluna) const;  // NULL reads as ""
  /// The text without a copy, valid until the statement steps again or ends. NULL reads as "".
  std::string_view trecho(int coluna) const;
  std::optional<std::string> textoOuNulo(int coluna) const;
  std::optional<std::int64_t> inteiroOuNulo(int coluna) const;

 private:
  friend class Conexao;
  Sentenca(Conexao& conexao, sqlite3_stmt* stmt, bool* emUso) : conexao_(&conexao), stmt_(stmt), emUso_(emUso) {}
  Resultado<void> ligar(std::initializer_list<Valor> parametros);

  Conexao* conexao_;
  sqlite3_stmt* stmt_;
  bool* emUso_;  // the cache slot's flag; null when this statement is owned (and finalised) by this object
};

class Conexao {
 public:
  /// Opens (creating when absent) the database file for reading and writing; failure: SQLite's text.
  static Resultado<ConexaoAberta> abrir(const std::filesystem::path& arquivo);

  explicit Conexao(sqlite3* handle);
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;
  ~Conexao();

  sqlite3* handle() const { return handle_; }
  /// Runs one or more statements without parameters or results (pragmas, schema); failure: SQLite's text.
  Resultado<void> executar(const char* sql);
  /// Prepares `sql` once per connection and binds `parametros` to ?1, ?2, ... in order.
  Resultado<Sentenca> preparar(std::string_view sql, std::initializer_list<Valor> parametros = {});
  /// Shorthand for a statement whose rows nobody reads.
  Resultado<void> executar(std::string_view sql, std::initializer_list<Valor> parametros);
  /// SQLite's text for the connection's last error.
  std::string ultimoErro() const;

  /// The copy of each user this connection last wrote, by user id, so a copy already applied is not written again.
  /// Forgotten whenever a transaction rolls back, since the writes it remembers may be gone.
  auto& usuariosGravados() { return usuariosGravados_; }

 private:
  struct Preparada {
    sqlite3_stmt* stmt = nullptr;
    bool emUso = false;
  };

  // Looked up by the caller's text without copying it.
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  sqlite3* handle_;
  std::unordered_map<std::string, Preparada, Hash, std::equal_to<>> cache_;
  std::unordered_map<std::string, Json, Hash, std::equal_to<>> usuariosGravados_;
};

/// A write transaction: "BEGIN IMMEDIATE" on start, "COMMIT" on `confirmar`, "ROLLBACK" when dropped unconfirmed
/// (its own failure ignored, since the caller is already reporting the first one).
class Transacao {
 public:
  static Resultado<Transacao> iniciar(Conexao& conexao);
  Transacao(Transacao&& outra) noexcept : conexao_(std::exchange(outra.conexao_, nullptr)) {}
  Transacao& operator=(Transacao&&) = delete;
  ~Transacao();

  Resultado<void> confirmar();

 private:
  explicit Transacao(Conexao& conexao) : conexao_(&conexao) {}
  Conexao* conexao_;  // null once committed or rolled back
};

/// Runs `trabalho` inside one transaction; commits when it succeeds, rolls back when it fails.
template <class F>
auto emTransacao(Conexao& conexao, F&& trabalho) -> std::invoke_result_t<F> {
  auto transacao = Transacao::iniciar(conexao);
  if (!transacao) return std::unexpected(transacao.error());
  auto resultado = std::forward<F>(trabalho)();
  if (!resultado) return resultado;
  if (auto feito = transacao->confirmar(); !feito) return std::unexpected(feito.error());
  return resultado;
}

}  // namespace dz::store
