#pragma once
// Ingest: every message and conversation the server sends is written here first, in one transaction per call.
#include <optional>
#include <string>
#include <vector>

#include "base/comando.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// A row ingest deleted because the message it held was found under another key.
struct LinhaVelha {
  std::string chave;
  std::string conversa;  // the row's conversation_id
};

/// What storing one incoming message did: the record now stored (or kept), whether the message is new to the store,
/// whether the store changed for it, and the stale row it deleted, if any.
struct ItemDeIngestao {
  Json registro;
  bool nova = false;
  bool mudou = false;
  std::optional<LinhaVelha> linhaVelha;
};

/// Stores incoming server copies (merged with what is stored), then their senders among the users. One item per
/// record, in input order. Runs inside the caller's transaction.
Resultado<std::vector<ItemDeIngestao>> guardarMensagens(Conexao& conexao, const Json& mensagens);

/// Lets a stored message move its conversation's latest message, activity time and (when `contarComoNaoLida`)
/// unread count. A message of a conversation the store does not have changes nothing.
Resultado<void> tocarConversa(Conexao& conexao, const Json& registro, bool contarComoNaoLida);

/// Stores conversation records without moving read and delivery positions backwards; their latest messages and
/// members' users are stored too. Runs inside the caller's transaction. With `guardadas`, the ingest item of each
/// latest message is added to it, in input order.
Resultado<void> gravarListaDeConversas(Conexao& conexao, const Json& lista,
                                       std::vector<ItemDeIngestao>* guardadas = nullptr);

/// What a batch changed in the conversation the client shows, so it can update what is on screen without a reread.
struct Janela {
  std::string conversa;
  /// JSON list of the records of the batch's changed messages of `conversa`, each key once at its last place in the
  /// input, as the store holds them after the batch and in the text `mensagens` gives them.
  std::string registros;
  /// JSON list of the keys of the stale rows of `conversa` the batch deleted, each once; a key the batch stored again
  /// is in `registros` instead.
  std::string removidas;
};

/// The whole of ingerir, on an open connection: answers {conversas, entregar, faltando, novas}. With `janela`, also
/// fills in its two lists, read inside the batch's transaction; without it the batch does no work for them.
Resultado<Json> ingerirMensagens(Conexao& conexao, const Json& mensagens, const std::string& eu,
                                 const std::optional<std::string>& aberta, const std::string& fonte,
                                 Janela* janela = nullptr);

/// ingerir {msgs, eu, aberta, fonte} as a tree of the four fields, for callers inside the host such as the store
/// benchmark; `janela` is not looked at.
Resultado<Json> ingerir(Contexto& contexto, const Chamada& chamada);
/// ingerir {msgs, eu, aberta, fonte, janela} as the bridge answers it: the JSON text of `ingerir`'s tree, followed,
/// when `janela` is a text, by `registros` and `removidas`. Records go out as text so that each is byte for byte
/// the one `mensagens` gives, which is how the client tells a changed record from an unchanged one.
Resultado<std::string> ingerirEmTexto(Contexto& contexto, const Chamada& chamada);
/// gravar_conversas {lista, janela} as the bridge answers it: null, or, when `janela` is a text, what the latest
/// messages the records carried changed, as ingerir tells it: {conversas, registros, removidas}, `conversas` being
/// the conversations whose messages changed. A message stored here is new to the store, so the window that shows
/// its conversation learns of it from this answer: the ingest that follows finds it unchanged.
Resultado<std::string> gravarConversasEmTexto(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::store
