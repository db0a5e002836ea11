/*
 * Merges incoming messages and conversation lists into the local store and answers what changed. A
 * message batch first goes through guardarMensagens, which inserts, merges or keeps each entry and
 * records the outcome as an item. The items then drive the later steps: conversation rows are
 * moved in memory and written once, and lerJanela reads the final messages of one conversation
 * back from the store. A conversation list takes a similar path, saving its last messages through
 * the same merge. The inner functions open no transaction of their own; ingerirMensagens and
 * gravarConversasEmTexto wrap them in one, so writes and read-back belong together.
 */
#include "store/ingestao.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "store/argumentos.hpp"
#include "store/consultas.hpp"
#include "store/registros.hpp"

namespace dz::store {

namespace {

// A stored message as ingest finds it: the record and the key and conversation its row is stored under. They agree
// with the record unless `data` was unreadable, and then the row's own key is what must be replaced.
struct Achada {
  Json registro;
  std::string chaveDaLinha;
  std::string conversaDaLinha;
};

// Looks a row up by server id or by key; no row is an empty optional, not a failure. Columns 4 and
// 5 are the key and the conversation because the shared column list in front of them fills 0 to 3,
// so a change to that list shifts both.
Resultado<std::optional<Achada>> acharPor(Conexao& conexao, bool porId, const Valor& valor) {
  auto consulta =
      porId ? conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM ", key, conversation_id FROM messages WHERE id = ?1",
                               {valor})
            : conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM ", key, conversation_id FROM messages WHERE key = ?1",
                               {valor});
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  if (!*linha) return std::optional<Achada>();
  return std::optional<Achada>(Achada{lerMensagem(*consulta), consulta->texto(4), consulta->texto(5)});
}

// An absent field reads as JSON null, so a record that omits a field equals one that stores it as
// null.
Json valorOuNulo(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  return valor ? *valor : Json(nullptr);
}

Json listaOuVazia(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  return valor && valor->is_array() ? *valor : Json::array();
}

Json valorOuListaVazia(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  return valor ? *valor : Json::array();
}

// Whether the incoming copy says nothing the stored one does not already say.
bool mesmaMensagem(const Json& m, const Json& e, bool apagada, bool expurgada) {
  // Without an id on both sides there is no match, so a stored row that has no id yet is never
  // taken for the same message.
  const auto idM = campoInteiro(m, "id");
  if (!idM || idM != campoInteiro(e, "id")) return false;
  if (valorOuNulo(m, "updatedAt") != valorOuNulo(e, "updatedAt")) return false;
  // A purged copy's content and attachments are left out of the comparison, so their absence alone
  // does not make it a change. For a deleted copy the content counts as null, whatever text it
  // still carries.
  if (!expurgada) {
    const Json conteudo = apagada ? Json(nullptr) : valorOuNulo(m, "content");
    if (conteudo != valorOuNulo(e, "content")) return false;
  }
  if (valorOuNulo(m, "editedAt") != valorOuNulo(e, "editedAt")) return false;
  if (valorOuNulo(m, "deletedAt") != valorOuNulo(e, "deletedAt")) return false;
  if (campoLigado(m, "isFavorite") != campoLigado(e, "isFavorite")) return false;
  // Attachments differ only by count, and only when the incoming copy lists some: two against a
  // stored one is a change, none against a stored one is not.
  const Json anexos = listaOuVazia(m, "attachments");
  if (!expurgada && !apagada && !anexos.empty() && anexos.size() != listaOuVazia(e, "attachments").size()) {
    return false;
  }
  // Reactions compare as they are (a stored value need not be a list); only absent or null reads as no reactions.
  return valorOuListaVazia(m, "reactions") == valorOuListaVazia(e, "reactions");
}

std::string textoOuVazio(const Json& registro, std::string_view nome) {
  return campoTexto(registro, nome).value_or("");
}

}  // namespace

// Returns one item per entry, in the order given, repeats included. An entry later in the batch
// meets the rows written by the earlier ones, so the same message twice is an insert and then a
// merge.
Resultado<std::vector<ItemDeIngestao>> guardarMensagens(Conexao& conexao, const Json& mensagens) {
  std::vector<ItemDeIngestao> itens;
  std::vector<const Json*> remetentes;
  static const Json semCampos = Json::object();
  // The conditional yields a temporary that this reference keeps alive until the function returns.
  // The sender pointers gathered below point into it and are used after the loop, so it must not
  // be given a shorter life.
  const Json& lista = mensagens.is_array() ? mensagens : Json::array();
  itens.reserve(lista.size());

  for (const Json& entrada : lista) {
    // An entry that is not an object is treated as an empty one rather than skipped, which keeps
    // one item per entry; gravarListaDeConversas takes the front item on that ground.
    const Json& m = entrada.is_object() ? entrada : semCampos;
    if (const Json* remetente = campo(m, "sender"); remetente && campo(*remetente, "id")) {
      remetentes.push_back(remetente);
    }

    // Most of what a sync brings is new to the store. One insert that refuses a known key or id tells it apart;
    // only what it refuses is looked up and merged.
    Json nova = montarMensagem(m, nullptr);
    auto inserida = inserirMensagemNova(conexao, nova, compacto(nova));
    if (!inserida) return falha(inserida.error());
    if (*inserida) {
      // The two flags are nova and mudou: the row did not exist before, and the store was changed.
      itens.push_back({std::move(nova), true, true});
      continue;
    }

    std::optional<Achada> porId;
    if (const auto id = campoInteiro(m, "id")) {
      auto achada = acharPor(conexao, true, *id);
      if (!achada) return falha(achada.error());
      porId = std::move(*achada);
    }
    auto porChave = acharPor(conexao, false, chaveDaMensagem(m));
    if (!porChave) return falha(porChave.error());

    // The insert was refused for a row with this key or id, so one of them is found.
    if (!porId && !*porChave) return falha("Mensagem recusada pelo banco local sem linha que a explique");
    // When both look-ups succeed, the row with the server id is the one merged into; the key's row
    // serves only when no row has the id.
    const Achada& achada = porId ? *porId : **porChave;
    const Json& e = achada.registro;
    std::optional<LinhaVelha> linhaVelha;
    // Id and key led to two separate rows for one message. The key's row is the stale one: it is
    // deleted below, and its key and conversation go into the item so that lerJanela can report
    // the removal.
    if (porId && *porChave && (*porChave)->chaveDaLinha != porId->chaveDaLinha) {
      linhaVelha = LinhaVelha{(*porChave)->chaveDaLinha, (*porChave)->conversaDaLinha};
    }

    const bool apagadaM = campo(m, "deletedAt") != nullptr;
    const bool apagadaE = campo(e, "deletedAt") != nullptr;
    const bool expurgada = campoLigado(m, "purged") && !apagadaM;

    bool manter = false;
    // Only a stored row with a server id and no localStatus can win over the incoming copy; any
    // other is always merged. Between the two, a deletion beats a copy that is not deleted, in
    // either direction, before any dates are compared.
    if (campo(e, "id") && !campo(e, "localStatus")) {
      if (apagadaE && !apagadaM) {
        manter = true;
      } else if (!apagadaE && apagadaM) {
        manter = false;
      } else if (mesmaMensagem(m, e, apagadaM, expurgada)) {
        manter = true;
      } else {
        // The dates compare as text, which follows time only while they share one sortable format.
        // Stored 10:00 against incoming 09:00 on the same day keeps the stored record; equal dates
        // let the incoming one through. A missing date is the empty string, older than any other.
        manter = textoOuVazio(m, "updatedAt") < textoOuVazio(e, "updatedAt");
      }
    }

    // This runs before the keep decision is acted on, so the duplicate row goes even when the
    // stored record stays. It also comes before the merged record is written, since that record
    // may carry the very key being freed.
    if (linhaVelha) {
      if (auto feito = conexao.executar("DELETE FROM messages WHERE key = ?1", {linhaVelha->chave}); !feito) {
        return falha(feito.error());
      }
    }
    if (manter) {
      // A kept record counts as changed only when a stale row was deleted for it.
      const bool mudou = linhaVelha.has_value();
      itens.push_back({e, false, mudou, std::move(linhaVelha)});
      continue;
    }
    Json copia = e;
    // The hidden mark may sit only on the stale row just deleted. It is carried into the copy the
    // merge starts from, so that it is not lost along with that row.
    if (*porChave && campoLigado((*porChave)->registro, "hidden")) definir(copia, "hidden", true);
    Json r = montarMensagem(m, &copia);
    // The merged record may have another key than its row, so the write is told which key the row
    // stood under until now.
    const std::string chaveAnterior = campoTexto(e, "key").value_or(achada.chaveDaLinha);
    if (auto feito = gravarMensagem(conexao, r, chaveAnterior); !feito) return falha(feito.error());
    itens.push_back({std::move(r), false, true, std::move(linhaVelha)});
  }

  // Senders are written for every entry that had one with an id, including those whose message was
  // kept as stored.
  for (const Json* remetente : remetentes) {
    if (auto feito = gravarUsuario(conexao, *remetente); !feito) return falha(feito.error());
  }
  return itens;
}

namespace {

// What decides whether a message takes a conversation's latest slot, kept for the message that holds it: not looked
// up yet, none (no row has the key), or its order fields, read from its row or pointing at the caller's record of it.
struct OrdemDaUltima {
  // Tells "not looked up yet" from "looked up, no row has the key"; atual() gives null in both
  // cases, so this must be checked first.
  bool conhecida = false;
  std::optional<Json> lida;
  const Json* registro = nullptr;
  const Json* atual() const { return registro ? registro : (lida ? &*lida : nullptr); }
};

// tocarConversa without the write: moves `conversa` in memory. `registro` must outlive `ordemDaUltima`'s use.
Resultado<void> tocarEmMemoria(Conexao& conexao, LinhaDeConversa& conversa, OrdemDaUltima& ordemDaUltima,
                               const Json& registro, bool contarComoNaoLida) {
  const auto chave = campoTrecho(registro, "key");
  bool ultima = true;
  // With no latest message, or when this record is already the latest, it takes the slot without a
  // comparison. This spares the look-up for an edit of the latest message.
  if (conversa.ultimaChave && (!chave || *conversa.ultimaChave != *chave)) {
    if (!ordemDaUltima.conhecida) {
      auto atual = buscarOrdemDaMensagem(conexao, *conversa.ultimaChave);
      if (!atual) return falha(atual.error());
      ordemDaUltima = {.conhecida = true, .lida = std::move(*atual)};
    }
    const Json* atual = ordemDaUltima.atual();
    // A latest key whose row is gone gives up the slot, and a tie goes to the incoming record.
    ultima = !atual || compararMensagens(*atual, registro) <= 0;
  }

  Json& dados = conversa.registro;
  if (contarComoNaoLida) {
    // The count is kept in the row and in its JSON alike: the next message of the batch adds to
    // the first, and the second is what gets written.
    conversa.naoLidas += 1;
    definir(dados, "unreadCount", conversa.naoLidas);
  }
  if (ultima) {
    conversa.ultimaChave = chave ? std::optional<std::string>(*chave) : std::nullopt;
    // The activity only moves forward: taking the slot with an earlier createdAt leaves it where
    // it was.
    if (const auto criada = campoTrecho(registro, "createdAt").value_or(""); criada > conversa.ultimaAtividade) {
      conversa.ultimaAtividade = criada;
    }
    // The slot's holder is now this record, so the next message compares with it directly instead
    // of querying. The assignment also drops whatever was read before.
    ordemDaUltima = {.conhecida = true, .registro = &registro};
  }
  const auto atualizada = campoTrecho(registro, "updatedAt").value_or("");
  if (const auto guardada = campoTrecho(dados, "updatedAt"); !guardada || atualizada > *guardada) {
    definir(dados, "updatedAt", std::string(atualizada));
  }
  return {};
}

// The conversations one ingest batch touches, each read once and written once at the end. Inside the batch's
// transaction nothing else writes them, so this copy is what reading the row again would give.
struct ConversaDoLote {
  std::optional<LinhaDeConversa> linha;  // none: the store does not have it
  OrdemDaUltima ordemDaUltima;
  bool mudou = false;
};

}  // namespace

// The single-message form: reads the row, moves it and writes it at once. A conversation the store
// does not have is left alone and counts as success.
Resultado<void> tocarConversa(Conexao& conexao, const Json& registro, bool contarComoNaoLida) {
  auto linha = buscarConversa(conexao, textoOuVazio(registro, "conversationId"));
  if (!linha) return falha(linha.error());
  if (!*linha) return {};
  OrdemDaUltima ordem;
  if (auto feito = tocarEmMemoria(conexao, **linha, ordem, registro, contarComoNaoLida); !feito) return feito;
  return gravarConversa(conexao, (*linha)->registro, (*linha)->ultimaChave, (*linha)->ultimaAtividade);
}

// Merges each listed conversation with the stored one, skipping those without an id. When
// `guardadas` is given, it receives the item of every last message saved, for the window's
// read-back.
Resultado<void> gravarListaDeConversas(Conexao& conexao, const Json& lista, std::vector<ItemDeIngestao>* guardadas) {
  Json usuarios = Json::array();
  for (const Json& c : lista.is_array() ? lista : Json::array()) {
    const auto id = campoTexto(c, "id");
    if (!id) continue;
    auto linha = buscarConversa(conexao, *id);
    if (!linha) return falha(linha.error());
    const LinhaDeConversa* existente = *linha ? &**linha : nullptr;
    static const Json semRegistro = Json::object();
    const Json& s = existente ? existente->registro : semRegistro;

    Json n = c;
    // A list entry without members keeps the stored ones instead of erasing them.
    if (!campo(c, "members") && s.is_object() && s.contains("members")) n["members"] = s["members"];
    // Read and delivery positions never go back: stored 120 against incoming 100 stays 120. A
    // position known to one side only is taken from it, and one known to neither is written as
    // null.
    for (const char* posicao : {"deliveredUpToId", "readUpToId", "lastReadMessageId"}) {
      const auto deS = campoInteiro(s, posicao);
      const auto deC = campoInteiro(c, posicao);
      if (deS && deC)
        n[posicao] = std::max(*deS, *deC);
      else if (deS || deC)
        n[posicao] = deS ? *deS : *deC;
      else
        n[posicao] = nullptr;
    }
    // The user has read further on this computer than the server knows: the server's count may not raise ours.
    const auto lidaDoServidor = campoInteiro(c, "lastReadMessageId");
    // With 50 read here and 40 on the server, our 2 unread against the server's 12 stays 2, while
    // a server count of 0 still lowers it. A missing server count is taken as 0.
    if (existente && lidaDoServidor && existente->ultimaLida && *lidaDoServidor < *existente->ultimaLida) {
      n["unreadCount"] = std::min(existente->naoLidas, campoInteiro(c, "unreadCount").value_or(0));
    }

    std::optional<std::string> ultimaChave;
    std::string ultimaAtividade;
    if (existente) {
      ultimaChave = existente->ultimaChave;
      ultimaAtividade = existente->ultimaAtividade;
    } else {
      ultimaAtividade = campoTexto(c, "updatedAt").value_or(textoOuVazio(c, "createdAt"));
    }

    if (const Json* ultimaMensagem = campo(c, "lastMessage"); ultimaMensagem && ultimaMensagem->is_object()) {
      auto itens = guardarMensagens(conexao, Json::array({*ultimaMensagem}));
      if (!itens) return falha(itens.error());
      if (guardadas) guardadas->push_back(itens->front());
      // This is the record as the store now has it, which can be the stored one rather than the
      // list's, so the latest slot is decided on what was really kept.
      const Json& l = itens->front().registro;
      bool mover = !ultimaChave || ultimaChave == campoTexto(l, "key");
      if (!mover) {
        auto atual = buscarMensagem(conexao, "key", *ultimaChave);
        if (!atual) return falha(atual.error());
        // The latest message is read after the save, since the save itself may have deleted its
        // row as stale. A missing or hidden one gives way whatever its date.
        mover = !*atual || campoLigado(**atual, "hidden") || compararMensagens(**atual, l) <= 0;
      }
      if (mover) {
        ultimaChave = campoTexto(l, "key");
        // For a known conversation the activity does not go back; for a new one the message's
        // createdAt replaces the date taken from the conversation.
        ultimaAtividade =
            existente ? std::max(textoOuVazio(l, "createdAt"), ultimaAtividade) : textoOuVazio(l, "createdAt");
      }
    }

    if (const Json* membros = campo(n, "members"); membros && membros->is_array()) {
      for (const Json& membro : *membros) {
        if (const Json* usuario = campo(membro, "user"); usuario && usuario->is_object()) usuarios.push_back(*usuario);
      }
    }
    if (auto feito = gravarConversa(conexao, n, ultimaChave, ultimaAtividade); !feito) return feito;
  }
  return gravarUsuarios(conexao, usuarios);
}

namespace {

// The window's two lists, read back once every write of the batch is done, so each record is what a reread after
// the batch would give.
Resultado<void> lerJanela(Conexao& conexao, const std::vector<ItemDeIngestao>& itens, Janela& janela) {
  // Walking backwards meets each key at its last place first; the list is turned around afterwards.
  std::vector<std::string_view> chaves;
  std::set<std::string_view> vistas;
  // Keys a, b, a are collected as a, b and turned around to b, a: each key once, in the order of
  // its last change. The views point into the items, which must stay untouched meanwhile.
  for (auto item = itens.rbegin(); item != itens.rend(); ++item) {
    if (!item->mudou || campoTrecho(item->registro, "conversationId").value_or("") != janela.conversa) continue;
    const std::string_view chave = campoTrecho(item->registro, "key").value_or("");
    if (vistas.insert(chave).second) chaves.push_back(chave);
  }
  std::ranges::reverse(chaves);

  std::set<std::string, std::less<>> escritas;
  janela.registros = "[";
  for (const std::string_view chave : chaves) {
    auto texto = textoDaMensagem(conexao, std::string(chave));
    if (!texto) return falha(texto.error());
    // Gone: a later message of the batch found it under another key and deleted it as stale.
    if (!*texto) continue;
    if (janela.registros.size() > 1) janela.registros.push_back(',');
    janela.registros += **texto;
    escritas.emplace(chave);
  }
  janela.registros.push_back(']');

  Json removidas = Json::array();
  std::set<std::string_view> ditas;
  for (const auto& item : itens) {
    // The stale row's own conversation decides here, not the record's, as the two can differ.
    if (!item.linhaVelha || item.linhaVelha->conversa != janela.conversa) continue;
    const std::string& chave = item.linhaVelha->chave;
    // A key stored again later in the batch is answered as its record, which the client keeps.
    if (escritas.contains(chave) || !ditas.insert(chave).second) continue;
    removidas.push_back(chave);
  }
  janela.removidas = compacto(removidas);
  return {};
}

}  // namespace

// One transaction holds the whole batch. The order matters: messages first, then the conversations
// moved in memory and written, and the window last, so it sees the final rows.
Resultado<Json> ingerirMensagens(Conexao& conexao, const Json& mensagens, const std::string& eu,
                                 const std::optional<std::string>& aberta, const std::string& fonte, Janela* janela) {
  return emTransacao(conexao, [&]() -> Resultado<Json> {
    auto itens = guardarMensagens(conexao, mensagens);
    if (!itens) return falha(itens.error());

    std::set<std::string> faltando;
    std::map<std::string, std::int64_t, std::less<>> entregar;
    std::map<std::string, ConversaDoLote, std::less<>> lote;  // every conversation a changed record belongs to
    Json novas = Json::array();
    for (const auto& item : *itens) {
      if (!item.mudou) continue;
      const Json& r = item.registro;
      const std::string_view conversa = campoTrecho(r, "conversationId").value_or("");
      const bool minha = campoTrecho(r, "senderId") == eu;

      auto posicao = lote.find(conversa);
      if (posicao == lote.end()) {
        // A conversation that is not found is remembered too, so it is looked up once per batch;
        // it is then answered under both "conversas" and "faltando".
        auto linha = buscarConversa(conexao, conversa);
        if (!linha) return falha(linha.error());
        posicao = lote.emplace(std::string(conversa), ConversaDoLote{.linha = std::move(*linha)}).first;
      }
      ConversaDoLote& doLote = posicao->second;
      if (!doLote.linha) {
        faltando.emplace(conversa);
        continue;
      }
      // Messages from a page still report their conversation, but leave its latest message, unread
      // count and dates alone and add nothing to "entregar" or "novas".
      if (fonte == "page") continue;
      LinhaDeConversa& linha = *doLote.linha;

      const bool apagada = campo(r, "deletedAt") != nullptr;
      const bool sistema = campoTrecho(r, "type") == "SYSTEM";
      const bool aberta_ = aberta == conversa;
      const auto id = campoInteiro(r, "id");
      const bool silenciada = linha.silenciada;
      // Three outcomes: empty leaves the conversation alone, false moves its latest message and
      // dates, true also adds one unread.
      std::optional<bool> contar;
      if (item.nova && !apagada && !minha && !sistema && !aberta_) {
        // With 50 as the last read id, message 51 counts and 48 does not; one without an id counts
        // only when nothing has been read yet.
        contar = !linha.ultimaLida || (id && *id > *linha.ultimaLida);
      } else if (item.nova || apagada || campo(r, "editedAt")) {
        contar = false;
      }
      if (contar) {
        // The order state may keep a pointer to this record, which holds because the items are not
        // modified again and outlive the batch's conversations.
        if (auto feito = tocarEmMemoria(conexao, linha, doLote.ordemDaUltima, r, *contar); !feito) {
          return falha(feito.error());
        }
        doLote.mudou = true;
      }

      // For each conversation only the highest new id from others is kept, system and deleted
      // messages included. "novas" is narrower: socket messages that are not system, deleted or in
      // a silenced conversation.
      if (item.nova && !minha) {
        if (id) {
          auto par = entregar.find(conversa);
          if (par == entregar.end())
            entregar.emplace(std::string(conversa), *id);
          else
            par->second = std::max(par->second, *id);
        }
        if (fonte == "socket" && !sistema && !apagada && !silenciada) novas.push_back(r);
      }
    }
    for (const auto& [id, doLote] : lote) {
      // Only a conversation that has a row is ever marked changed, so reading the row below is
      // sound.
      if (!doLote.mudou) continue;
      const LinhaDeConversa& linha = *doLote.linha;
      if (auto feito = gravarConversa(conexao, linha.registro, linha.ultimaChave, linha.ultimaAtividade); !feito) {
        return falha(feito.error());
      }
    }

    if (janela) {
      if (auto feito = lerJanela(conexao, *itens, *janela); !feito) return falha(feito.error());
    }

    Json conversas = Json::array();
    for (const auto& [id, doLote] : lote) conversas.push_back(id);
    Json pares = Json::array();
    for (const auto& [conversa, id] : entregar) pares.push_back(Json::array({conversa, id}));
    return Json{{"conversas", conversas}, {"entregar", pares}, {"faltando", faltando}, {"novas", novas}};
  });
}

Resultado<Json> ingerir(Contexto& contexto, const Chamada& chamada) {
  return contexto.estado.comBanco([&](Conexao& conexao) {
    return ingerirMensagens(conexao, chamada.args.at("msgs"), argTexto(chamada, "eu"),
                            argTextoOuNulo(chamada, "aberta"), argTexto(chamada, "fonte"));
  });
}

// Like ingerir, but answers finished JSON text. With a window, its two lists are already text and
// are joined on without being parsed.
Resultado<std::string> ingerirEmTexto(Contexto& contexto, const Chamada& chamada) {
  std::optional<Janela> janela;
  if (auto conversa = argTextoOuNulo(chamada, "janela")) janela = Janela{.conversa = std::move(*conversa)};
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<std::string> {
    auto resultado =
        ingerirMensagens(conexao, chamada.args.at("msgs"), argTexto(chamada, "eu"), argTextoOuNulo(chamada, "aberta"),
                         argTexto(chamada, "fonte"), janela ? &*janela : nullptr);
    if (!resultado) return falha(resultado.error());
    std::string texto = compacto(*resultado);
    // The last character is the closing brace, put back after the lists. The object always has its
    // four members, so the comma that follows is valid.
    if (!janela) return texto;
    // The tree's keys come out sorted, and the two lists sort after them, so the answer keeps that order.
    texto.pop_back();
    texto += ",\"registros\":" + janela->registros + ",\"removidas\":" + janela->removidas + "}";
    return texto;
  });
}

// Saves the list and reads the window in the same transaction. Without a window no items are
// gathered and the answer is the text null.
Resultado<std::string> gravarConversasEmTexto(Contexto& contexto, const Chamada& chamada) {
  std::optional<Janela> janela;
  if (auto conversa = argTextoOuNulo(chamada, "janela")) janela = Janela{.conversa = std::move(*conversa)};
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<std::string> {
    std::vector<ItemDeIngestao> guardadas;
    auto feito = emTransacao(conexao, [&]() -> Resultado<void> {
      if (auto gravada = gravarListaDeConversas(conexao, chamada.args.at("lista"), janela ? &guardadas : nullptr);
          !gravada) {
        return gravada;
      }
      return janela ? lerJanela(conexao, guardadas, *janela) : Resultado<void>{};
    });
    if (!feito) return falha(feito.error());
    if (!janela) return std::string("null");
    // The set names each conversation once, in sorted order, and only where saving a last message
    // changed the store.
    std::set<std::string> conversas;
    for (const auto& item : guardadas) {
      if (item.mudou) conversas.emplace(campoTexto(item.registro, "conversationId").value_or(""));
    }
    return "{\"conversas\":" + compacto(Json(conversas)) + ",\"registros\":" + janela->registros +
           ",\"removidas\":" + janela->removidas + "}";
  });
}

}  // namespace dz::store
