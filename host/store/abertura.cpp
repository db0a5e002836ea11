#include "store/abertura.hpp"

#include <string>

#include "base/disco.hpp"
#include "base/pasta_de_dados.hpp"
#include "store/indice_de_busca.hpp"

namespace dz::store {

namespace {

constexpr const char* textoContaInvalida = "Conta inválida";

// WAL mode is recorded in the file, but the other two settings last only as long as the
// connection, so the batch runs on each open.
constexpr const char* pragmas = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;";

// The mapping is limited to 1 GiB. A negative cache_size counts KiB rather than pages, so -65536
// is 64 MiB.
constexpr const char* mapeamento = "PRAGMA mmap_size = 1073741824; PRAGMA cache_size = -65536;";

// A message is identified by its text key. Its numeric id is unique but may be null, and SQLite
// lets many rows hold null in a UNIQUE column, so messages without an id can coexist.
constexpr const char* esquema =
    "CREATE TABLE IF NOT EXISTS conversations ("
    "id TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL, "
    "title TEXT, "
    "peer_id TEXT, "
    "is_pinned INTEGER NOT NULL DEFAULT 0, "
    "is_archived INTEGER NOT NULL DEFAULT 0, "
    "is_muted INTEGER NOT NULL DEFAULT 0, "
    "unread_count INTEGER NOT NULL DEFAULT 0, "
    "last_read_message_id INTEGER, "
    "delivered_up_to_id INTEGER, "
    "read_up_to_id INTEGER, "
    "last_activity_at TEXT NOT NULL, "
    "last_message_key TEXT, "
    "left_at TEXT, "
    "data TEXT NOT NULL); "
    "CREATE INDEX IF NOT EXISTS idx_conv_list ON conversations (is_archived, is_pinned, last_activity_at); "
    "CREATE TABLE IF NOT EXISTS messages ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "id INTEGER UNIQUE, "
    "public_id TEXT, "
    "client_message_id TEXT, "
    "conversation_id TEXT NOT NULL, "
    "sender_id TEXT NOT NULL, "
    "type TEXT NOT NULL, "
    "content TEXT, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "deleted_at TEXT, "
    "local_status TEXT, "
    "hidden INTEGER NOT NULL DEFAULT 0, "
    "is_favorite INTEGER NOT NULL DEFAULT 0, "
    "data TEXT NOT NULL); "
    "CREATE INDEX IF NOT EXISTS idx_msg_conv_id ON messages (conversation_id, id); "
    "CREATE INDEX IF NOT EXISTS idx_msg_public ON messages (public_id); "
    "CREATE INDEX IF NOT EXISTS idx_msg_pending ON messages (local_status); "
    "CREATE TABLE IF NOT EXISTS users ("
    "id TEXT PRIMARY KEY NOT NULL, "
    "name TEXT NOT NULL, "
    "data TEXT NOT NULL); "
    "CREATE TABLE IF NOT EXISTS sync_state ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "value TEXT);";

// SQLite reports 0 for a file whose version was never set, which is how abrirBanco recognizes a
// new one.
Resultado<std::int64_t> versaoDoArquivo(Conexao& conexao) {
  auto consulta = conexao.preparar("PRAGMA user_version");
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  return *linha ? consulta->inteiro(0) : 0;
}

// Points into the call's arguments without copying, so the result must not outlive `chamada`. The
// callers dereference it at once and need "usuario" to be present and a string.
const std::string* usuario(const Chamada& chamada) { return chamada.args.at("usuario").get_ptr<const std::string*>(); }

}  // namespace

// "ab-12" passes; "../x" fails at its first dot, so an accepted id cannot leave the folder.
// Accented letters fail too, as their bytes lie outside the ASCII ranges.
bool contaValida(std::string_view conta) {
  if (conta.empty()) return false;
  for (const char c : conta) {
    const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digito = c >= '0' && c <= '9';
    if (!letra && !digito && c != '-') return false;
  }
  return true;
}

std::filesystem::path arquivoDoBanco(const std::filesystem::path& pasta, std::string_view conta) {
  return pasta / ("chat-" + std::string(conta) + ".db");
}

Resultado<ConexaoAberta> abrirBanco(const std::filesystem::path& arquivo) {
  // SQLite creates the database file with the umask's mode and gives the -wal, -shm and -journal files it creates
  // the database file's mode; files already there keep theirs. So companions an earlier run left are made
  // owner-only first, and the database file as soon as it exists, before anything is written. A mode that cannot
  // be changed (a file of another owner) does not keep the store closed.
  for (const char* sufixo : {"-wal", "-shm", "-journal"}) (void)tornarPrivado(arquivo.string() + sufixo);
  auto conexao = Conexao::abrir(arquivo);
  if (!conexao) return conexao;
  (void)tornarPrivado(arquivo);
  sqlite3_busy_timeout((*conexao)->handle(), 5000);
  if (auto feito = (*conexao)->executar(pragmas); !feito) return falha(feito.error());
  // A store of a million messages is about half a gigabyte; read through a mapping, its pages cost no system call
  // and no copy into SQLite's own cache (2 MB by default), which the conversation list and the lookups of every
  // ingested message would otherwise keep missing.
  if (auto feito = (*conexao)->executar(mapeamento); !feito) return falha(feito.error());
  auto versao = versaoDoArquivo(**conexao);
  if (!versao) return falha(versao.error());
  if (*versao == 0) {
    const std::string migracao =
        std::string("BEGIN; ") + esquema + " PRAGMA user_version = " + std::to_string(versaoDoEsquema) + "; COMMIT;";
    // On failure the batch stops inside its transaction; dropping the connection rolls it back.
    if (auto feito = (*conexao)->executar(migracao.c_str()); !feito) return falha(feito.error());
  }
  if (auto feito = prepararIndiceDeBusca(**conexao); !feito) return falha(feito.error());
  return conexao;
}

Resultado<Json> bancoAbrir(Contexto& contexto, const Chamada& chamada) {
  const std::string& conta = *usuario(chamada);
  auto pasta = pastaDeDados();
  if (!pasta) return falha(pasta.error());
  if (!contaValida(conta)) return falha(textoContaInvalida);
  auto conexao = abrirBanco(arquivoDoBanco(*pasta, conta));
  if (!conexao) return falha(conexao.error());
  if (auto feito = contexto.estado.abrir(conta, std::move(*conexao)); !feito) return falha(feito.error());
  indexarEmSegundoPlano(contexto, conta);
  return nullptr;
}

Resultado<Json> bancoApagar(Contexto& contexto, const Chamada& chamada) {
  const std::string& conta = *usuario(chamada);
  // Runs before the id is checked, so even a refused id leaves the store closed.
  if (auto feito = contexto.estado.limpar(); !feito) return falha(feito.error());
  if (!contaValida(conta)) return falha(textoContaInvalida);

  // Deletion failures (files that were never there, among them) are not the caller's concern; a data directory that
  // cannot be found is, since nothing was deleted then.
  std::error_code ignorado;
  auto pasta = pastaDeDados();
  if (!pasta) return falha(pasta.error());
  std::filesystem::remove_all(*pasta / "midia" / ("chat-" + conta), ignorado);
  pasta = pastaDeDados();
  if (!pasta) return falha(pasta.error());
  const std::string banco = arquivoDoBanco(*pasta, conta).string();
  // For account x this removes chat-x.db, chat-x.db-wal and chat-x.db-shm; the last two are
  // SQLite's write-ahead log and its index, which belong to the database being deleted.
  for (const char* sufixo : {"", "-wal", "-shm"}) std::filesystem::remove(banco + sufixo, ignorado);
  return nullptr;
}

}  // namespace dz::store
