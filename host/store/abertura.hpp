#pragma once
// Opening and deleting an account's store: the file name, the connection settings and the one schema migration.
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/comando.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// The only schema version this build writes; files with a higher number are opened without any change.
inline constexpr int versaoDoEsquema = 1;

/// An account id names files, so it is limited to ASCII letters, digits and "-" (and may not be empty).
bool contaValida(std::string_view conta);

/// "chat-<conta>.db" inside `pasta`; the caller has validated the id.
std::filesystem::path arquivoDoBanco(const std::filesystem::path& pasta, std::string_view conta);

/// Opens the database file with the store's connection settings and migrates a new file to the schema.
/// Failure: SQLite's text; the half-opened connection is closed and a failed migration leaves the file at version 0.
Resultado<ConexaoAberta> abrirBanco(const std::filesystem::path& arquivo);

/// banco_abrir {usuario}: makes that account's store the open one.
Resultado<Json> bancoAbrir(Contexto& contexto, const Chamada& chamada);
/// banco_apagar {usuario}: closes whatever store is open, then deletes that account's files and media folder.
Resultado<Json> bancoApagar(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::store
