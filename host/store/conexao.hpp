#pragma once
// Owner of one SQLite connection. Not thread-safe: the host only touches it under Estado's `banco` lock.
#include <filesystem>
#include <memory>

#include <sqlite3.h>

#include "app/resultado.hpp"

namespace dz::store {

class Conexao {
 public:
  /// Opens (creating when absent) the database file; failure: SQLite's text.
  static Resultado<std::unique_ptr<Conexao>> abrir(const std::filesystem::path& arquivo);

  explicit Conexao(sqlite3* handle) : handle_(handle) {}
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;
  ~Conexao();

  sqlite3* handle() const { return handle_; }
  /// Runs one or more statements without results; failure: SQLite's text.
  Resultado<void> executar(const char* sql);
  /// SQLite's text for the connection's last error.
  std::string ultimoErro() const;

 private:
  sqlite3* handle_;
};

}  // namespace dz::store
