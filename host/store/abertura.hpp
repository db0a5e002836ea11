#pragma once
// Opening and deleting an account's store: the file name, the connection settings and the one schema migration.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/comando.hpp"
#include "store/cifra.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// The only schema version this build writes; files with a higher number are opened without any change.
inline constexpr int versaoDoEsquema = 1;

/// An account id names files, so it is limited to ASCII letters, digits and "-" (and may not be empty).
bool contaValida(std::string_view conta);

/// "chat-<conta>.db" inside `pasta`; the caller has validated the id.
std::filesystem::path arquivoDoBanco(const std::filesystem::path& pasta, std::string_view conta);

/// Opens the database file keyed with `chave`, with the store's connection settings, and migrates a new file to the
/// schema. Without a key the file is opened in the clear: only the benchmarks do so, to weigh the encryption.
/// Failure: SQLite's text; the half-opened connection is closed and a failed migration leaves the file at version 0.
Resultado<ConexaoAberta> abrirBanco(const std::filesystem::path& arquivo, const std::optional<Chave>& chave);

/// The vault that keeps each account's store key, as the entry "banco." + account id; given by the composition root.
struct CofreDoBanco {
  std::function<Resultado<std::optional<std::string>>(const std::string& nome)> ler;
  std::function<Resultado<void>(const std::string& nome, const std::string& valor)> gravar;
  std::function<Resultado<void>(const std::string& nome)> apagar;
};

/// The vault entry of an account's store key.
std::string entradaDaChave(std::string_view conta);

/// banco_abrir {usuario}: makes that account's store the open one, encrypted with the account's key from the vault
/// (made at the first opening). A plaintext store is encrypted first. A store the key does not open is put aside
/// and a new empty one opened with a new key; the answer is then {"recriado": true}, else null. Without a vault it
/// fails and opens nothing.
Manipulador bancoAbrir(CofreDoBanco cofre);
/// banco_apagar {usuario}: closes whatever store is open, then deletes that account's files, media folder and key.
Manipulador bancoApagar(CofreDoBanco cofre);

}  // namespace dz::store
