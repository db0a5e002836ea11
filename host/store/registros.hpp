#pragma once
// Message, conversation and user records: how a server object becomes a row, how a row becomes a record again, and
// how an incoming server copy of a message merges with the stored one.
//
// Field access is strict everywhere in the store: a text counts only when it is a JSON string, a number only when it
// is a JSON integer that fits a signed 64-bit value, a flag only when it is a JSON boolean. Anything else, null
// included, counts as absent. A record that is not an object has no fields at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/conexao.hpp"

namespace dz::store {

/// The columns every message query selects, in the order `lerMensagem` reads them.
#define DZ_COLUNAS_DA_MENSAGEM "data, local_status, hidden, is_favorite"
/// The columns every conversation query selects, in the order `lerConversa` reads them.
#define DZ_COLUNAS_DA_CONVERSA                                                                       \
  "data, is_pinned, is_archived, is_muted, unread_count, last_read_message_id, delivered_up_to_id, " \
  "read_up_to_id, left_at, last_message_key, last_activity_at"

// Column positions of DZ_COLUNAS_DA_CONVERSA beyond those lerConversa overlays.
inline constexpr int colunaUltimaChave = 9;
inline constexpr int colunaUltimaAtividade = 10;

/// The field's value when present and not null; otherwise null. Non-objects have no fields.
const Json* campo(const Json& registro, std::string_view nome);
std::optional<std::string> campoTexto(const Json& registro, std::string_view nome);
/// `campoTexto` without a copy, valid while the record is unchanged.
std::optional<std::string_view> campoTrecho(const Json& registro, std::string_view nome);
std::optional<std::int64_t> campoInteiro(const Json& registro, std::string_view nome);
/// True only when the field is the JSON boolean true.
bool campoLigado(const Json& registro, std::string_view nome);

/// The compact JSON text of a record; bytes that are not UTF-8 become U+FFFD.
std::string compacto(const Json& valor);

/// Sets a field of an object record; records that are not objects have no fields to set.
void definir(Json& registro, const char* nome, Json valor);

/// The store key: "<senderId>:<clientMessageId>" when the client message id is a non-empty text, else
/// "p:<publicId>".
std::string chaveDaMensagem(const Json& registro);

/// Message order: records with an id first, by id; the rest by createdAt, then key (absent first). Negative, zero
/// or positive like a three-way comparison.
int compararMensagens(const Json& a, const Json& b);

/// Merges the incoming server copy `m` with the stored record `e` of the same message (when there is one).
Json montarMensagem(const Json& m, const Json* e);

/// Writes a message row from `registro`; when `chaveAnterior` differs from the record's key, that row is deleted
/// first (a local row replaced by its server copy under another key).
Resultado<void> gravarMensagem(Conexao& conexao, const Json& registro,
                               const std::optional<std::string>& chaveAnterior = std::nullopt);
/// `gravarMensagem` of a record already written as JSON `texto`; `registro` need hold only the record's scalar
/// top-level members, which are all the row's columns read.
Resultado<void> gravarTextoDaMensagem(Conexao& conexao, const Json& registro, const std::string& texto,
                                      const std::optional<std::string>& chaveAnterior = std::nullopt);
/// Inserts the row of a record written as JSON `texto` (as `gravarTextoDaMensagem`) unless a row already holds its
/// key or its id; answers whether it did.
Resultado<bool> inserirMensagemNova(Conexao& conexao, const Json& registro, const std::string& texto);
/// The record of a row selected with DZ_COLUNAS_DA_MENSAGEM starting at column `primeira`.
Json lerMensagem(const Sentenca& linha, int primeira = 0);
/// The record of the message row whose `coluna` ("key" or "id") equals `valor`; none when no row has it.
Resultado<std::optional<Json>> buscarMensagem(Conexao& conexao, std::string_view coluna, const Valor& valor);

/// Only the fields message order looks at (`id`, `createdAt`, `key`) of the row with that key, skipping the rest of
/// its JSON while parsing; none when no row has the key.
Resultado<std::optional<Json>> buscarOrdemDaMensagem(Conexao& conexao, const std::string& chave);

/// Writes a conversation row from `registro` with the given latest-message key and activity time.
Resultado<void> gravarConversa(Conexao& conexao, const Json& registro, const std::optional<std::string>& ultimaChave,
                               const std::string& ultimaAtividade);
/// The record of a row selected with DZ_COLUNAS_DA_CONVERSA: `data` with the columns laid over it.
Json lerConversa(const Sentenca& linha);

/// A conversation row as the store's writers need it: its record and the two columns gravarConversa takes back.
struct LinhaDeConversa {
  Json registro;
  std::optional<std::string> ultimaChave;
  std::string ultimaAtividade;
  std::int64_t naoLidas = 0;
  std::optional<std::int64_t> ultimaLida;
  bool silenciada = false;
};
Resultado<std::optional<LinhaDeConversa>> buscarConversa(Conexao& conexao, std::string_view id);

/// Upserts user records (those with a text id and a text name); a later copy is merged into the stored one as a
/// JSON merge patch. The first failing write ends the list.
Resultado<void> gravarUsuarios(Conexao& conexao, const Json& usuarios);
/// `gravarUsuarios` of one record.
Resultado<void> gravarUsuario(Conexao& conexao, const Json& usuario);

}  // namespace dz::store
