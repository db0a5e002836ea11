#pragma once
// History archives: the key the QR code carries to the phone, and the import of the encrypted archive the phone
// uploads. The host keeps no copy of the key; it lives only for the duration of one call.
//
// Archive: "TMB1", a 24-byte nonce, then XChaCha20-Poly1305 ciphertext with its 16-byte tag (empty associated data)
// over a gzip stream of one JSON document {app, v, userId, messages, conversations?, users?}.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/comando.hpp"
#include "net/cliente_http.hpp"

namespace dz::store {

/// 32 random bytes as URL-safe base64 without padding (43 characters).
std::string novaChave();

/// A checked archive document. Its messages stay JSON text until the merge: most are written to the store as they
/// came, with a few members set, so parsing each into a tree and writing it out again would be wasted work.
struct DocumentoDoHistorico {
  std::unique_ptr<const std::string> texto;  // the whole document; `mensagens` point into it
  std::optional<std::string> usuario;        // "userId", when a text
  Json usuarios = Json::array();             // "users", when a list
  Json conversas = Json::array();            // "conversations", when a list
  std::vector<std::string_view> mensagens;   // the elements of "messages"
};

/// Checks the key and the archive, decrypts, inflates and reads it, and checks the document. The key is wiped
/// before this returns.
Resultado<DocumentoDoHistorico> abrirArquivo(std::string_view arquivo, std::string_view chave);

/// Merges a checked document into the open store in one transaction, under `banco`. Answers {mensagens, conversas}.
Resultado<Json> mesclarDocumento(Estado& estado, const DocumentoDoHistorico& documento, const std::string& eu);

/// Steps 2 to 14 of the import, on bytes already downloaded: key and archive checks, decryption, inflation, the
/// document checks, then the one-transaction merge into the open store under `banco`. Answers {mensagens, conversas}.
Resultado<Json> importarBytes(Estado& estado, std::string_view arquivo, std::string_view chave, const std::string& eu);

/// nova_chave_historico.
Resultado<Json> novaChaveHistorico(Contexto& contexto, const Chamada& chamada);
/// What importar_historico answers once its download ended as `resposta`: the download's failure texts, else
/// importarBytes of the body.
Resultado<Json> importarResposta(Estado& estado, const Chamada& chamada, net::ResultadoHttp<net::Resposta> resposta);
/// importar_historico {chave, url, eu}: the download starts at once, holding no lock and waiting on no thread; the
/// rest (importarResposta) runs on the task pool.
void importarHistorico(Contexto& contexto, const Chamada& chamada, Concluir concluir);

}  // namespace dz::store
