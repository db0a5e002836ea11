/*
 * Applies small edits to stored messages and conversations, mostly by reading a row's JSON record,
 * changing fields in it and writing the record back whole. The commands reach the connection
 * through the store guard, and those whose reads and writes belong together also open a
 * transaction. Hiding a message or clearing history recomputes the conversation's latest message
 * from the rows left, while inserting or blanking a message hands its record to tocarConversa. A
 * row that is not found ends the work as a success with nothing written.
 */
#include "store/linhas_locais.hpp"

#include <algorithm>

#include "store/argumentos.hpp"
#include "store/ingestao.hpp"
#include "store/registros.hpp"
#include "store/sql_das_consultas.hpp"

namespace dz::store {

namespace {

// Runs `trabalho` under the store guard and answers null when it succeeds.
template <class F>
Resultado<Json> noBanco(Contexto& contexto, F&& trabalho) {
  // The work's success value is dropped and only its error is carried over, so `trabalho` may
  // return another kind of Resultado than Json.
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    if (auto feito = trabalho(conexao); !feito) return falha(feito.error());
    return nullptr;
  });
}

// The transaction opens inside the store guard and closes before the guard is released, so
// `trabalho` must not open its own.
template <class F>
Resultado<Json> noBancoEmTransacao(Contexto& contexto, F&& trabalho) {
  return noBanco(contexto, [&](Conexao& conexao) { return emTransacao(conexao, [&] { return trabalho(conexao); }); });
}

// The query must select DZ_COLUNAS_DA_MENSAGEM from column 0, since lerMensagem reads by position.
// An error part way drops the rows already collected.
Resultado<Json> listaDeMensagens(Sentenca& consulta) {
  Json lista = Json::array();
  for (;;) {
    auto linha = consulta.proxima();
    if (!linha) return falha(linha.error());
    if (!*linha) return lista;
    lista.push_back(lerMensagem(consulta));
  }
}

}  // namespace

Resultado<std::optional<Json>> ultimaVisivel(Conexao& conexao, const std::string& conversa) {
  // Two queries, each walking the conversation's index, rather than one that sorts all its messages: unsent rows
  // (the newest created first), then the highest id.
  auto primeira = [&](Resultado<Sentenca> consulta) -> Resultado<std::optional<Json>> {
    if (!consulta) return falha(consulta.error());
    auto achou = consulta->proxima();
    if (!achou) return falha(achou.error());
    if (!*achou) return std::optional<Json>();
    return std::optional<Json>(lerMensagem(*consulta));
  };
  // Failure and absence are separate layers here: the outer Resultado holds an error, the inner
  // optional is empty when the query gave no row.
  auto semId = primeira(conexao.preparar(sql::semIdMaisNova, {conversa}));
  // Returns on an error as well as on a found row; only a query that worked and found nothing goes
  // on to the rows with an id.
  if (!semId || *semId) return semId;
  return primeira(conexao.preparar(sql::paginaMaisNova, {conversa, 1}));
}

// Changes the latest key alone: the last activity time is written back as it was read, and the key
// becomes null when no visible message is left.
Resultado<void> recalcularUltima(Conexao& conexao, const std::string& conversa) {
  auto linha = buscarConversa(conexao, conversa);
  if (!linha) return falha(linha.error());
  if (!*linha) return {};
  auto ultima = ultimaVisivel(conexao, conversa);
  if (!ultima) return falha(ultima.error());
  std::optional<std::string> chave;
  if (*ultima) chave = campoTexto(**ultima, "key");
  return gravarConversa(conexao, (*linha)->registro, chave, (*linha)->ultimaAtividade);
}

// Positions take the larger of stored and patched: with readUpToId 40 stored, a patch of 35 leaves
// 40 and a patch of 52 gives 52. Other fields are overwritten, null included.
Resultado<void> ajustarConversa(Conexao& conexao, const std::string& id, const Json& patch) {
  auto linha = buscarConversa(conexao, id);
  if (!linha) return falha(linha.error());
  if (!*linha) return {};
  Json& registro = (*linha)->registro;
  if (patch.is_object()) {
    for (const auto& [nome, valor] : patch.items()) {
      if (nome == "readUpToId" || nome == "lastReadMessageId" || nome == "deliveredUpToId") {
        const auto atual = campoInteiro(registro, nome);
        if (cabeEmInt64(valor)) {
          const auto novo = valor.get<std::int64_t>();
          definir(registro, nome.c_str(), atual ? std::max(*atual, novo) : novo);
        } else {
          // A null or unusable position must not erase progress, so the stored number stays, or
          // null if there was none.
          definir(registro, nome.c_str(), atual ? Json(*atual) : Json(nullptr));
        }
      } else {
        definir(registro, nome.c_str(), valor);
      }
    }
  }
  return gravarConversa(conexao, registro, (*linha)->ultimaChave, (*linha)->ultimaAtividade);
}

// The record is stored as given, without the merge of montarMensagem, so it must already carry its
// "key". The `false` keeps the user's own message out of the unread count.
Resultado<Json> inserirLocal(Contexto& contexto, const Chamada& chamada) {
  const Json& mensagem = chamada.args.at("mensagem");
  return noBancoEmTransacao(contexto, [&](Conexao& conexao) -> Resultado<void> {
    if (auto feito = gravarMensagem(conexao, mensagem); !feito) return feito;
    return tocarConversa(conexao, mensagem, false);
  });
}

Resultado<Json> statusLocal(Contexto& contexto, const Chamada& chamada) {
  const auto status = argTextoOuNulo(chamada, "status");
  return noBanco(contexto, [&](Conexao& conexao) -> Resultado<void> {
    auto achada = buscarMensagem(conexao, "key", argTexto(chamada, "chave"));
    if (!achada) return falha(achada.error());
    // Once the row has an id the server knows the message, so a late local status is ignored. An
    // id of null counts as absent and lets the change through.
    if (!*achada || campo(**achada, "id")) return {};
    Json registro = std::move(**achada);
    definir(registro, "localStatus", status ? Json(*status) : Json(nullptr));
    return gravarMensagem(conexao, registro);
  });
}

// The id test protects a message that was confirmed in the meantime: the delete then matches no
// row and still succeeds.
Resultado<Json> removerLocal(Contexto& contexto, const Chamada& chamada) {
  return noBanco(contexto, [&](Conexao& conexao) {
    return conexao.executar("DELETE FROM messages WHERE key = ?1 AND id IS NULL", {argTexto(chamada, "chave")});
  });
}

// Both conditions matter: a row with a status but also an id is left out, and so is a row without
// an id whose status is null. The oldest comes first.
Resultado<Json> pendentes(Contexto& contexto, const Chamada&) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto consulta = conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM
                                     " FROM messages WHERE local_status IS NOT NULL AND id IS NULL "
                                     "ORDER BY created_at ASC");
    if (!consulta) return falha(consulta.error());
    return listaDeMensagens(*consulta);
  });
}

// Scope "me" only hides the row and keeps its content; any other scope blanks the message but
// leaves its row in place as a deleted one.
Resultado<Json> apagada(Contexto& contexto, const Chamada& chamada) {
  const std::string& conversa = argTexto(chamada, "conversa");
  const std::string& quando = argTexto(chamada, "quando");
  const bool soParaMim = argTexto(chamada, "escopo") == "me";
  return noBancoEmTransacao(contexto, [&](Conexao& conexao) -> Resultado<void> {
    auto achada = buscarMensagem(conexao, "id", argInteiro(chamada, "id"));
    if (!achada) return falha(achada.error());
    if (!*achada) return {};
    Json registro = std::move(**achada);
    if (soParaMim) {
      definir(registro, "hidden", true);
      if (auto feito = gravarMensagem(conexao, registro); !feito) return feito;
      // The hidden message may have been the latest one, so the conversation must be pointed at
      // another visible row.
      return recalcularUltima(conexao, conversa);
    }
    // A repeated deletion keeps the time of the first.
    if (!campo(registro, "deletedAt")) definir(registro, "deletedAt", quando);
    definir(registro, "content", nullptr);
    definir(registro, "attachments", Json::array());
    definir(registro, "reactions", Json::array());
    // The times are compared as text, so updatedAt only moves forward if both use the same format.
    // A missing one counts as empty and gives way to any non-empty `quando`.
    if (quando > campoTexto(registro, "updatedAt").value_or("")) definir(registro, "updatedAt", quando);
    if (auto feito = gravarMensagem(conexao, registro); !feito) return feito;
    return tocarConversa(conexao, registro, false);
  });
}

// The new list replaces the stored one whole. It uses comBanco directly because noBanco could only
// answer null.
Resultado<Json> reacoes(Contexto& contexto, const Chamada& chamada) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto achada = buscarMensagem(conexao, "id", argInteiro(chamada, "id"));
    if (!achada) return falha(achada.error());
    if (!*achada) return nullptr;
    Json registro = std::move(**achada);
    definir(registro, "reactions", chamada.args.at("reacoes"));
    if (auto feito = gravarMensagem(conexao, registro); !feito) return falha(feito.error());
    const auto conversa = campoTexto(registro, "conversationId");
    return conversa ? Json(*conversa) : Json(nullptr);
  });
}

Resultado<Json> ajustarConversaComando(Contexto& contexto, const Chamada& chamada) {
  return noBanco(contexto, [&](Conexao& conexao) {
    return ajustarConversa(conexao, argTexto(chamada, "id"), chamada.args.at("patch"));
  });
}

Resultado<Json> minhaLeitura(Contexto& contexto, const Chamada& chamada) {
  const std::string& conversa = argTexto(chamada, "conversa");
  return noBancoEmTransacao(contexto, [&](Conexao& conexao) -> Resultado<void> {
    auto linha = buscarConversa(conexao, conversa);
    if (!linha) return falha(linha.error());
    if (!*linha) return {};
    // An older request cannot move the position back: asked for 80 with 95 stored, it stays 95. A
    // null position counts as 0.
    const std::int64_t posicao = std::max(argInteiro(chamada, "ate"), (*linha)->ultimaLida.value_or(0));

    // Counts what others sent after the position, without system and hidden messages. Unsent rows
    // drop out because a null id is never greater than a number.
    auto contagem = conexao.preparar(
        "SELECT COUNT(*) FROM messages WHERE conversation_id = ?1 AND id > ?2 AND sender_id <> ?3 "
        "AND type <> 'SYSTEM' AND hidden = 0",
        {conversa, posicao, argTexto(chamada, "eu")});
    if (!contagem) return falha(contagem.error());
    if (auto passo = contagem->proxima(); !passo) return falha(passo.error());
    const std::int64_t naoLidas = contagem->inteiro(0);

    auto maior = conexao.preparar("SELECT MAX(id) FROM messages WHERE conversation_id = ?1", {conversa});
    if (!maior) return falha(maior.error());
    if (auto passo = maior->proxima(); !passo) return falha(passo.error());
    const auto maiorId = maior->inteiroOuNulo(0);

    Json& registro = (*linha)->registro;
    definir(registro, "lastReadMessageId", posicao);
    // Reading can lower the unread count but not raise it: 12 stored and 3 counted gives 3, while
    // 2 stored and 5 counted stays 2. At or past the highest stored id it is 0.
    definir(registro, "unreadCount",
            maiorId && posicao >= *maiorId ? std::int64_t{0} : std::min(naoLidas, (*linha)->naoLidas));
    return gravarConversa(conexao, registro, (*linha)->ultimaChave, (*linha)->ultimaAtividade);
  });
}

Resultado<Json> marcarSaida(Contexto& contexto, const Chamada& chamada) {
  const Json patch{{"leftAt", argTexto(chamada, "quando")}};
  return noBancoEmTransacao(contexto, [&](Conexao& conexao) -> Resultado<void> {
    // Unknown ids are passed over, because ajustarConversa succeeds without a row; the first real
    // error ends the loop.
    for (const Json& id : chamada.args.at("ids")) {
      if (auto feito = ajustarConversa(conexao, id.get<std::string>(), patch); !feito) return feito;
    }
    return {};
  });
}

Resultado<Json> limparAte(Contexto& contexto, const Chamada& chamada) {
  const std::string& conversa = argTexto(chamada, "conversa");
  return noBancoEmTransacao(contexto, [&](Conexao& conexao) -> Resultado<void> {
    // Unsent rows have no id and survive the clearing. With `ate` 100, ids 98 to 100 go and 101
    // stays.
    auto feito = conexao.executar("DELETE FROM messages WHERE conversation_id = ?1 AND id IS NOT NULL AND id <= ?2",
                                  {conversa, argInteiro(chamada, "ate")});
    if (!feito) return feito;
    return recalcularUltima(conexao, conversa);
  });
}

}  // namespace dz::store
