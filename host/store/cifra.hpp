#pragma once
// Encryption at rest of an account's store: its key, how a connection is keyed, how a plaintext store from an
// earlier version becomes an encrypted one, and how a file no key opens is put aside.
//
// The scheme is SQLCipher 4's (AES-256 with an HMAC on every page), keyed with the raw 256-bit key, so no password
// derivation runs at opening; the write-ahead log and the journal are encrypted with the database.
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace dz::store {

/// A store's key: 32 random bytes.
using Chave = std::array<unsigned char, 32>;

/// A new random key.
Chave novaChaveDoBanco();
/// The key as the vault keeps it: 64 lower-case hex digits.
std::string chaveEmTexto(const Chave& chave);
/// The key back from its vault text; nothing when the text is not 64 hex digits.
std::optional<Chave> chaveDoTexto(std::string_view texto);

/// Keys the connection's main database with SQLCipher 4's scheme, before anything reads it. Failure: a text that
/// never holds the key.
Resultado<void> aplicarChave(sqlite3* handle, const Chave& chave);

/// What a store file holds, told by its first bytes: nothing yet (missing or empty), an SQLite file in the clear, or
/// anything else, which only a key can open.
enum class Conteudo { nenhum, claro, cifrado };
Conteudo conteudoDoArquivo(const std::filesystem::path& arquivo);

/// Encrypts a plaintext store with `chave`: its write-ahead log is folded in, a copy encrypted with the key is written
/// beside it ("<arquivo>-cifrando") and renamed over it. A kill at any moment leaves either the plaintext store or
/// the encrypted one whole; a leftover copy is written again by the next call. Failure: SQLite's or the system's
/// text, never holding the key; the plaintext store is then left as it was.
Resultado<void> cifrarArquivo(const std::filesystem::path& arquivo, const Chave& chave);

/// Removes what an interrupted `cifrarArquivo` left beside `arquivo`.
void apagarCopiaInterrompida(const std::filesystem::path& arquivo);

/// True when `chave` reads the store; false when the file is not a database under that key (a wrong key, or a file
/// that is no store at all). Any other failure (a locked file, an unreadable disk) is SQLite's text.
Resultado<bool> abreComAChave(const std::filesystem::path& arquivo, const Chave& chave);

/// Renames the store and its -wal and -shm to "<arquivo>.ilegivel-<UTC time>" (and that name + "-wal", "-shm"), so
/// a new store can take its place while nothing of the old one is deleted. The companions go first: a kill midway
/// never leaves an old log beside the new store. Answers the new name of the database file.
Resultado<std::filesystem::path> porDeLado(const std::filesystem::path& arquivo);

}  // namespace dz::store
