/*
 * Turns a plaintext SQLite store into an encrypted one and finds out whether a given key reads a
 * file. Nothing is shared between calls: each function works from a path or handle and a key, and
 * reports failure as a value with a text. Conversion writes an encrypted copy, reads it back with
 * the same key and only then renames it over the original, flushing before and after. Wherever a
 * key is used, the cipher scheme is chosen on that connection first, because SQLite applies it to
 * whatever is keyed next.
 */
#include "store/cifra.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <system_error>

#include "base/disco.hpp"

namespace dz::store {

namespace {

// The explicit length keeps the final NUL in the view. Without it the view would end at 15
// characters and never equal the 16 bytes read from a file.
constexpr std::string_view cabecalhoEmClaro{"SQLite format 3\0", 16};
constexpr const char* sufixoDaCopia = "-cifrando";
constexpr const char* textoDaCifra = "Não foi possível cifrar o banco local";

// The key as SQLite3 Multiple Ciphers takes a raw one: "raw:" and its hex digits. Wiped when dropped.
class ChaveBruta {
 public:
  explicit ChaveBruta(const Chave& chave) : texto_("raw:" + chaveEmTexto(chave)) {}
  ~ChaveBruta() { sodium_memzero(texto_.data(), texto_.size()); }
  ChaveBruta(const ChaveBruta&) = delete;
  ChaveBruta& operator=(const ChaveBruta&) = delete;
  const std::string& texto() const { return texto_; }
  // Skips the four characters of "raw:", leaving the 64 digits. The view points into `texto_`, so
  // it must not outlive this object.
  std::string_view hex() const { return std::string_view(texto_).substr(4); }

 private:
  std::string texto_;
};

// SQLite's texts name files, never keys; this keeps it so even for one that quotes the statement or the URI.
std::string semAChave(std::string texto, const ChaveBruta& chave) {
  // The whole text is replaced, not just the digits, so no part of a quoted statement gets
  // through.
  return texto.find(chave.hex()) == std::string::npos ? texto : textoDaCifra;
}

std::string erroDe(sqlite3* handle) { return handle ? sqlite3_errmsg(handle) : "out of memory"; }

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// Without SQLITE_OPEN_CREATE in the flags, a missing file is a failure instead of a new empty
// database.
Resultado<Handle> abrirDireto(const std::filesystem::path& arquivo, int extra) {
  sqlite3* bruto = nullptr;
  const int codigo =
      sqlite3_open_v2(arquivo.c_str(), &bruto, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | extra, nullptr);
  // SQLite usually hands back a handle even when opening fails, and it must still be closed;
  // owning it before the check covers both outcomes.
  Handle handle(bruto, &sqlite3_close_v2);
  if (codigo != SQLITE_OK) return falha(bruto ? erroDe(bruto) : sqlite3_errstr(codigo));
  sqlite3_busy_timeout(bruto, 5000);
  return handle;
}

Resultado<void> executar(sqlite3* handle, const char* sql) {
  if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return falha(erroDe(handle));
  return {};
}

// A file name as a URI path: everything outside the unreserved characters and "/" percent-encoded.
std::string comoUri(const std::filesystem::path& arquivo) {
  std::string uri = "file:";
  for (const unsigned char c : arquivo.string()) {
    const bool livre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '.' || c == '-' || c == '_' || c == '~';
    if (livre) {
      uri += static_cast<char>(c);
    } else {
      // Room for "%", two digits and the NUL: a space becomes "%20". A "?" becomes "%3F", which
      // keeps a file name from starting the URI's query part, where the key goes.
      char escapado[4];
      std::snprintf(escapado, sizeof escapado, "%%%02X", c);
      uri += escapado;
    }
  }
  return uri;
}

// What is renamed must be on the disk before the rename that publishes it, and the rename before anything relies on
// it.
void sincronizar(const std::filesystem::path& caminho) {
  // Read-only access is enough for fsync and is the only way to open a directory, so this serves
  // both the copy and its parent folder. It is best effort: failures are not reported.
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// SQLCipher 4's scheme for whatever this connection keys next.
bool escolherEsquema(sqlite3* handle) {
  // The configuration calls answer the value now in force, so comparing it with the one requested
  // shows whether it was accepted.
  const int sqlcipher = sqlite3mc_cipher_index("sqlcipher");
  return sqlcipher > 0 && sqlite3mc_config(handle, "cipher", sqlcipher) == sqlcipher &&
         sqlite3mc_config_cipher(handle, "sqlcipher", "legacy", 4) == 4;
}

std::string agoraEmUtc() {
  const std::time_t agora = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&agora, &utc);
  char texto[32];
  std::strftime(texto, sizeof texto, "%Y%m%dT%H%M%SZ", &utc);
  return texto;
}

}  // namespace

Chave novaChaveDoBanco() {
  // A repeated call answers 1, not a failure, so this may run for every new key.
  if (sodium_init() < 0) std::abort();  // no source of randomness: no key can be made safely
  Chave chave;
  randombytes_buf(chave.data(), chave.size());
  return chave;
}

std::string chaveEmTexto(const Chave& chave) {
  // 32 bytes give 64 digits, plus one place for the NUL that sodium writes and `pop_back` then
  // drops.
  std::string texto(chave.size() * 2 + 1, '\0');
  sodium_bin2hex(texto.data(), texto.size(), chave.data(), chave.size());
  texto.pop_back();
  return texto;
}

std::optional<Chave> chaveDoTexto(std::string_view texto) {
  if (texto.size() != 64) return std::nullopt;
  // sodium would also take upper-case digits; refusing them here leaves each key exactly one
  // accepted text, the one `chaveEmTexto` writes.
  for (const char c : texto)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  Chave chave;
  size_t lidos = 0;
  if (sodium_hex2bin(chave.data(), chave.size(), texto.data(), texto.size(), nullptr, &lidos, nullptr) != 0 ||
      lidos != chave.size())
    return std::nullopt;
  return chave;
}

Resultado<void> aplicarChave(sqlite3* handle, const Chave& chave) {
  if (!escolherEsquema(handle)) return falha(textoDaCifra);
  const ChaveBruta bruta(chave);
  // Success here does not prove the key right: SQLite notices a wrong one only when it reads a
  // page, which is why `abreComAChave` goes on to run a query.
  if (sqlite3_key_v2(handle, "main", bruta.texto().data(), static_cast<int>(bruta.texto().size())) != SQLITE_OK)
    return falha(semAChave(erroDe(handle), bruta));
  return {};
}

Conteudo conteudoDoArquivo(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) return Conteudo::nenhum;
  char inicio[16] = {};
  entrada.read(inicio, sizeof inicio);
  const auto lidos = entrada.gcount();
  if (lidos == 0) return Conteudo::nenhum;
  // Only the bytes actually read are compared, so a file of 5 bytes cannot match the 16-byte
  // header and counts as `cifrado`.
  return std::string_view(inicio, static_cast<size_t>(lidos)) == cabecalhoEmClaro ? Conteudo::claro : Conteudo::cifrado;
}

void apagarCopiaInterrompida(const std::filesystem::path& arquivo) {
  std::error_code ignorado;
  const std::string copia = arquivo.string() + sufixoDaCopia;
  for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(copia + sufixo, ignorado);
}

Resultado<void> cifrarArquivo(const std::filesystem::path& arquivo, const Chave& chave) {
  const std::filesystem::path copia = arquivo.string() + sufixoDaCopia;
  apagarCopiaInterrompida(arquivo);
  {
    // The inner block closes this connection before the file is replaced. SQLITE_OPEN_URI lets
    // VACUUM INTO read its target as a URI, and so receive the key.
    auto claro = abrirDireto(arquivo, SQLITE_OPEN_URI);
    if (!claro) return falha(claro.error());
    // Folds the log into the file and removes it: a plaintext log left beside the encrypted store would be replayed
    // into it.
    if (auto feito = executar(claro->get(), "PRAGMA journal_mode = DELETE"); !feito) return feito;
    // This connection stays unkeyed, since its own file is in the clear; the scheme is for the
    // copy it is about to create.
    if (!escolherEsquema(claro->get())) return falha(textoDaCifra);
    // VACUUM INTO writes every table, index and virtual table into the new file through its codec, keyed by the URI.
    const ChaveBruta bruta(chave);
    std::string destino = comoUri(copia) + "?key=" + bruta.texto();
    sqlite3_stmt* vacuo = nullptr;
    int codigo = sqlite3_prepare_v2(claro->get(), "VACUUM INTO ?1", -1, &vacuo, nullptr);
    // SQLite takes its own copy of the text, released by the finalize below, after which `destino`
    // can be wiped.
    if (codigo == SQLITE_OK) codigo = sqlite3_bind_text(vacuo, 1, destino.c_str(), -1, SQLITE_TRANSIENT);
    if (codigo == SQLITE_OK) codigo = sqlite3_step(vacuo);
    sqlite3_finalize(vacuo);
    sodium_memzero(destino.data(), destino.size());
    // Each step runs only if the one before succeeded, so this one check covers prepare, bind and
    // step.
    if (codigo != SQLITE_DONE) {
      auto texto = semAChave(erroDe(claro->get()), bruta);
      claro->reset();
      apagarCopiaInterrompida(arquivo);
      return falha(texto);
    }
  }
  (void)tornarPrivado(copia);
  // The copy must prove readable with the key before it replaces the only plaintext original.
  auto legivel = abreComAChave(copia, chave);
  if (!legivel || !*legivel) {
    apagarCopiaInterrompida(arquivo);
    return falha(legivel ? textoDaCifra : legivel.error());
  }
  sincronizar(copia);
  std::error_code erro;
  std::filesystem::remove(arquivo.string() + "-shm", erro);
  // The rename overwrites `erro`, so a failed removal of the -shm file does not count. If the
  // rename itself fails, the original is still in place and the next call clears the copy.
  std::filesystem::rename(copia, arquivo, erro);
  if (erro) return falha(erro.message());
  sincronizar(arquivo.parent_path());
  return {};
}

Resultado<bool> abreComAChave(const std::filesystem::path& arquivo, const Chave& chave) {
  auto handle = abrirDireto(arquivo, 0);
  if (!handle) return falha(handle.error());
  if (auto feito = aplicarChave(handle->get(), chave); !feito) return falha(feito.error());
  // Reading the schema forces the first page through the cipher, which is where a wrong key shows.
  const int codigo = sqlite3_exec(handle->get(), "SELECT COUNT(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (codigo == SQLITE_OK) return true;
  // The low byte holds the primary code, so extended variants of SQLITE_NOTADB count as well.
  if ((codigo & 0xff) == SQLITE_NOTADB) return false;
  return falha(erroDe(handle->get()));
}

Resultado<std::filesystem::path> porDeLado(const std::filesystem::path& arquivo) {
  const std::string base = arquivo.string() + ".ilegivel-" + agoraEmUtc();
  std::string destino = base;
  // Two stores put aside within the same second would share a name: the second gets "-2" at the
  // end, the next "-3".
  for (int n = 2; std::filesystem::exists(destino); ++n) destino = base + "-" + std::to_string(n);
  std::error_code erro;
  for (const char* sufixo : {"-wal", "-shm", ""}) {
    const std::string origem = arquivo.string() + sufixo;
    if (!std::filesystem::exists(origem)) continue;
    std::filesystem::rename(origem, destino + sufixo, erro);
    if (erro) return falha(erro.message());
  }
  sincronizar(arquivo.parent_path());
  return std::filesystem::path(destino);
}

}  // namespace dz::store
