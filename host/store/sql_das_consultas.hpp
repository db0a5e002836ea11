#pragma once
// The statements whose query plans the figures depend on, shared with the tests that check those
// plans, so the tests see what runs.
#include "store/registros.hpp"

namespace dz::store::sql {

/// ?1 conversation, ?2 the id to page before, ?3 the limit.
inline constexpr const char* paginaAntesDe =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM
    " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NOT NULL AND id < ?2 ORDER BY id DESC LIMIT ?3";
/// ?1 conversation, ?2 the limit.
inline constexpr const char* paginaMaisNova =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM
    " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NOT NULL ORDER BY id DESC LIMIT ?2";
/// ?1 conversation: its newest unsent row.
inline constexpr const char* semIdMaisNova =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM
    " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NULL ORDER BY created_at DESC LIMIT 1";
/// ?1 conversation: its unsent rows.
inline constexpr const char* semId =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NULL";

// One join instead of a look-up per conversation; the message's key is selected to tell a missing row (null) from
// a present one. Only the row ids are sorted, so the sorter does not carry every record's text; the rows are then read
// in the order the materialised list holds them. "LIMIT -1" (no limit) keeps SQLite from dropping the ORDER BY of a
// subquery whose order the outer query does not ask for.
#define DZ_LISTA_DE_CONVERSAS(filtro)                                                               \
  "WITH ordem AS MATERIALIZED (SELECT rowid AS linha FROM conversations " filtro                    \
  "ORDER BY is_pinned DESC, last_activity_at DESC LIMIT -1) "                                       \
  "SELECT c.data, c.is_pinned, c.is_archived, c.is_muted, c.unread_count, c.last_read_message_id, " \
  "c.delivered_up_to_id, c.read_up_to_id, c.left_at, c.last_message_key, c.last_activity_at, "      \
  "m.data, m.local_status, m.hidden, m.is_favorite, m.key "                                         \
  "FROM ordem CROSS JOIN conversations c ON c.rowid = ordem.linha LEFT JOIN messages m ON m.key = c.last_message_key"
/// The whole conversation list.
inline constexpr const char* conversas = DZ_LISTA_DE_CONVERSAS("");
/// ?1 a JSON list of conversation ids: the list entries of those conversations only, in the list's order.
inline constexpr const char* conversasPorId = DZ_LISTA_DE_CONVERSAS("WHERE id IN (SELECT value FROM json_each(?1)) ");
#undef DZ_LISTA_DE_CONVERSAS

/// ?1 conversation, ?2 a server id: that message, unless hidden.
inline constexpr const char* aMensagem =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id = ?2";
/// ?1 conversation, ?2 a server id, ?3 the limit: the messages just after it, oldest first.
inline constexpr const char* paginaDepoisDe =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM
    " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id > ?2 ORDER BY id ASC LIMIT ?3";

/// ?1 an FTS5 phrase, ?2 the id to page before, ?3 the limit: the index walked newest first, each hit looked up by
/// its server id.
inline constexpr const char* buscaNoIndice =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM
    " FROM messages_search AS s CROSS JOIN messages AS m ON m.id = s.rowid WHERE messages_search MATCH ?1 AND "
    "s.rowid < ?2 ORDER BY s.rowid DESC LIMIT ?3";
/// ?1 an FTS5 phrase, ?2 an exclusive upper bound: the hits' ids, newest first.
inline constexpr const char* idsDaBusca =
    "SELECT rowid FROM messages_search WHERE messages_search MATCH ?1 AND rowid < ?2 ORDER BY rowid DESC";
/// ?1 a conversation, ?2 an exclusive upper bound: its server ids, newest first, from the index alone.
inline constexpr const char* idsDaConversa =
    "SELECT id FROM messages WHERE conversation_id = ?1 AND id < ?2 ORDER BY id DESC";
/// ?1 a server id.
inline constexpr const char* mensagemPorId = "SELECT " DZ_COLUNAS_DA_MENSAGEM " FROM messages WHERE id = ?1";

#define DZ_FILTRO_DA_BUSCA                                                                                   \
  " FROM messages WHERE LOWER(content) LIKE ?1 AND type IN ('TEXT','IMAGE','VIDEO','DOCUMENT','AUDIO') AND " \
  "deleted_at IS NULL AND hidden = 0 "
/// ?1 pattern, ?2 limit: a small store, walked along the id index.
inline constexpr const char* buscaCurta =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM DZ_FILTRO_DA_BUSCA "AND id IS NOT NULL ORDER BY id DESC LIMIT ?2";
/// ?1 pattern, ?2 the lowest id of the newest part, ?3 limit: the newest part, walked along the id index.
inline constexpr const char* buscaRecente =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM DZ_FILTRO_DA_BUSCA "AND id >= ?2 ORDER BY id DESC LIMIT ?3";
/// ?1 pattern, ?2 the lowest id of the newest part, ?3 limit: the older rows. The unary plus keeps SQLite off the
/// id index: the rows are read in table order and only the best few are kept for sorting.
inline constexpr const char* buscaAntiga =
    "SELECT " DZ_COLUNAS_DA_MENSAGEM DZ_FILTRO_DA_BUSCA "AND +id < ?2 ORDER BY +id DESC LIMIT ?3";
#undef DZ_FILTRO_DA_BUSCA

}  // namespace dz::store::sql
