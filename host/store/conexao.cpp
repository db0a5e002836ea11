#include "store/conexao.hpp"

namespace dz::store {

Resultado<std::unique_ptr<Conexao>> Conexao::abrir(const std::filesystem::path& arquivo) {
  sqlite3* handle = nullptr;
  const int codigo = sqlite3_open_v2(arquivo.c_str(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto conexao = std::make_unique<Conexao>(handle);
  if (codigo != SQLITE_OK) return falha(handle ? conexao->ultimoErro() : sqlite3_errstr(codigo));
  return conexao;
}

Conexao::~Conexao() { sqlite3_close_v2(handle_); }

Resultado<void> Conexao::executar(const char* sql) {
  char* mensagem = nullptr;
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, &mensagem) == SQLITE_OK) return {};
  std::string texto = mensagem ? mensagem : ultimoErro();
  sqlite3_free(mensagem);
  return falha(texto);
}

std::string Conexao::ultimoErro() const { return sqlite3_errmsg(handle_); }

}  // namespace dz::store
