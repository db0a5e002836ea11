#pragma once
// The user's own unsent rows and the small local edits: deletions, reactions, conversation patches, the read
// position, leaving conversations and clearing history. Each command answers null unless said otherwise; a missing
// target is not a failure.
#include <optional>
#include <string>

#include "base/comando.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// The record of a conversation's latest visible message: unsent rows first, then the highest id; none when the
/// conversation has no visible message.
Resultado<std::optional<Json>> ultimaVisivel(Conexao& conexao, const std::string& conversa);

/// Points the conversation at its latest visible message (an unsent row wins over every server message).
Resultado<void> recalcularUltima(Conexao& conexao, const std::string& conversa);

/// The conversation patch of ajustar_conversa and marcar_saida: read positions only move forward.
Resultado<void> ajustarConversa(Conexao& conexao, const std::string& id, const Json& patch);

Resultado<Json> inserirLocal(Contexto& contexto, const Chamada& chamada);
Resultado<Json> statusLocal(Contexto& contexto, const Chamada& chamada);
Resultado<Json> removerLocal(Contexto& contexto, const Chamada& chamada);
Resultado<Json> pendentes(Contexto& contexto, const Chamada& chamada);
Resultado<Json> apagada(Contexto& contexto, const Chamada& chamada);
/// Answers the message's conversation id, or null.
Resultado<Json> reacoes(Contexto& contexto, const Chamada& chamada);
Resultado<Json> ajustarConversaComando(Contexto& contexto, const Chamada& chamada);
Resultado<Json> minhaLeitura(Contexto& contexto, const Chamada& chamada);
Resultado<Json> marcarSaida(Contexto& contexto, const Chamada& chamada);
Resultado<Json> limparAte(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::store
