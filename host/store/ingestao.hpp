#pragma once
// Ingest: every message and conversation the server sends is written here first, in one transaction per call.
#include <string>
#include <vector>

#include "base/comando.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// What storing one incoming message did: the record now stored (or kept), whether the message is new to the store
/// and whether the store changed for it.
struct ItemDeIngestao {
  Json registro;
  bool nova = false;
  bool mudou = false;
};

/// Stores incoming server copies (merged with what is stored), then their senders among the users. One item per
/// record, in input order. Runs inside the caller's transaction.
Resultado<std::vector<ItemDeIngestao>> guardarMensagens(Conexao& conexao, const Json& mensagens);

/// Lets a stored message move its conversation's latest message, activity time and (when `contarComoNaoLida`)
/// unread count. A message of a conversation the store does not have changes nothing.
Resultado<void> tocarConversa(Conexao& conexao, const Json& registro, bool contarComoNaoLida);

/// Stores conversation records without moving read and delivery positions backwards; their latest messages and
/// members' users are stored too. Runs inside the caller's transaction.
Resultado<void> gravarListaDeConversas(Conexao& conexao, const Json& lista);

/// The whole of ingerir, on an open connection: answers {conversas, entregar, faltando, novas}.
Resultado<Json> ingerirMensagens(Conexao& conexao, const Json& mensagens, const std::string& eu,
                                 const std::optional<std::string>& aberta, const std::string& fonte);

/// ingerir {msgs, eu, aberta, fonte}.
Resultado<Json> ingerir(Contexto& contexto, const Chamada& chamada);
/// gravar_conversas {lista}.
Resultado<Json> gravarConversas(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::store
