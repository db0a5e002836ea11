#pragma once
// The raw-upsert floor both benchmarks measure the store against: message rows whose values were computed before
// the clock starts, written by one prepared statement in one "BEGIN IMMEDIATE" transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "store/conexao.hpp"

namespace dz::bench {

struct LinhaDoPiso {
  std::string chave, publico, conversa, remetente, tipo, conteudo, criada, dados;
  std::int64_t id;
};

inline Resultado<void> gravarPiso(store::Conexao& conexao, const std::vector<LinhaDoPiso>& linhas) {
  auto transacao = store::Transacao::iniciar(conexao);
  if (!transacao) return falha(transacao.error());
  for (const auto& l : linhas) {
    auto feito = conexao.executar(
        "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, "
        "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "
        "VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7, ?8, ?8, NULL, NULL, 0, 0, ?9) "
        "ON CONFLICT(key) DO UPDATE SET id = excluded.id, public_id = excluded.public_id, "
        "conversation_id = excluded.conversation_id, sender_id = excluded.sender_id, type = excluded.type, "
        "content = excluded.content, created_at = excluded.created_at, updated_at = excluded.updated_at, "
        "data = excluded.data",
        {l.chave, l.id, l.publico, l.conversa, l.remetente, l.tipo, l.conteudo, l.criada, l.dados});
    if (!feito) return feito;
  }
  return transacao->confirmar();
}

}  // namespace dz::bench
