/*
 * Moves message, conversation and user records between JSON and their table rows. The data column
 * holds the record as text and the other columns repeat some of its fields; when a message or
 * conversation is read back, several of those columns are laid over the parsed text, so the column
 * wins if they differ. montarMensagem merges a server copy with the stored record and yields the
 * record for the writers to store. The field readers treat null, missing and wrongly typed values
 * alike, and the writers rely on that to fill in column defaults.
 */
#include "store/registros.hpp"

#include "base/comando.hpp"
#include "store/sobreposicao.hpp"

namespace dz::store {

namespace {

// Text that does not parse becomes an empty object instead of an exception. Valid JSON of another
// kind passes through, which is why the row readers still check for an object.
Json lerJson(const std::string& texto) {
  Json valor = Json::parse(texto, nullptr, /*allow_exceptions=*/false);
  return valor.is_discarded() ? Json::object() : valor;
}

// M's value of `nome` (null when absent) — the merge copies these fields as they come.
Json copiaOuNulo(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  return valor ? *valor : Json(nullptr);
}

bool listaNaoVazia(const Json* valor) { return valor && valor->is_array() && !valor->empty(); }

}  // namespace

// Invalid UTF-8 is written as the replacement character; the default handler would throw in the
// middle of a write.
std::string compacto(const Json& valor) { return valor.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The pointer leads into `registro`, so it must not be used after the record is changed or
// destroyed.
const Json* campo(const Json& registro, std::string_view nome) {
  if (!registro.is_object()) return nullptr;
  const auto achado = registro.find(nome);
  if (achado == registro.end() || achado->is_null()) return nullptr;
  return &*achado;
}

std::optional<std::string> campoTexto(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  if (!valor || !valor->is_string()) return std::nullopt;
  return valor->get<std::string>();
}

// Like campoTexto but without a copy: the view is good only while the record lives and that field
// is unchanged.
std::optional<std::string_view> campoTrecho(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  if (!valor || !valor->is_string()) return std::nullopt;
  return std::string_view(valor->get_ref<const std::string&>());
}

std::optional<std::int64_t> campoInteiro(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  if (!valor || !cabeEmInt64(*valor)) return std::nullopt;
  return valor->get<std::int64_t>();
}

// Only a JSON true counts; the number 1 or the text "true" reads as false.
bool campoLigado(const Json& registro, std::string_view nome) {
  const Json* valor = campo(registro, nome);
  return valor && valor->is_boolean() && valor->get<bool>();
}

// The check matters for null too, which the JSON library would silently turn into an object on
// this kind of assignment.
void definir(Json& registro, const char* nome, Json valor) {
  if (registro.is_object()) registro[nome] = std::move(valor);
}

// The sender is part of the key, so two senders using the same client id do not collide: sender
// "u1" with client id "abc" gives "u1:abc". Without a client id, public id "x9" gives "p:x9".
std::string chaveDaMensagem(const Json& registro) {
  const auto cliente = campoTexto(registro, "clientMessageId");
  if (cliente && !cliente->empty()) return campoTexto(registro, "senderId").value_or("") + ":" + *cliente;
  return "p:" + campoTexto(registro, "publicId").value_or("");
}

// Orders by ascending id, then puts records without an id after all those with one, so 7, 9,
// unsent. Two unsent records compare by creation time and then key, where a missing value sorts
// before any text.
int compararMensagens(const Json& a, const Json& b) {
  const auto idA = campoInteiro(a, "id");
  const auto idB = campoInteiro(b, "id");
  if (idA && idB) return *idA < *idB ? -1 : (*idA > *idB ? 1 : 0);
  if (idA) return -1;
  if (idB) return 1;
  const auto criadaA = campoTexto(a, "createdAt");
  const auto criadaB = campoTexto(b, "createdAt");
  if (criadaA != criadaB) return criadaA < criadaB ? -1 : 1;
  const auto chaveA = campoTexto(a, "key");
  const auto chaveB = campoTexto(b, "key");
  if (chaveA != chaveB) return chaveA < chaveB ? -1 : 1;
  return 0;
}

// `m` is the incoming copy and `e` the stored record, or null for a first sighting. The result
// starts empty, so a field not handled below is lost even if both sides have it. In general `m`
// wins, and the stored record fills in what a purged copy no longer carries.
Json montarMensagem(const Json& m, const Json* e) {
  static const Json vazio = Json::object();
  const Json& anterior = e ? *e : vazio;
  const bool apagada = campo(m, "deletedAt") != nullptr;
  // Deletion outranks purging: a copy marked as both is handled as deleted, and nothing old is
  // restored.
  const bool expurgada = campoLigado(m, "purged") && !apagada;
  // A stored record already marked unavailable has no content worth keeping, so the incoming copy
  // is used instead.
  const bool manterConteudo = expurgada && e && !campoLigado(anterior, "unavailable");

  Json r = Json::object();
  // The stored key stays even if the copy would now produce another, so the merged record keeps
  // addressing the same row.
  r["key"] = campoTexto(anterior, "key").value_or(chaveDaMensagem(m));
  // These come from the copy alone, null included, so a value the server cleared is cleared here
  // too.
  for (const char* nome :
       {"id", "publicId", "clientMessageId", "conversationId", "senderId", "type", "replyToMessageId",
        "forwardedFromMessageId", "createdAt", "editedAt", "deletedAt", "updatedAt"}) {
    r[nome] = copiaOuNulo(m, nome);
  }

  const Json* remetente = campo(m, "sender");
  // Prefers the field inside the nested sender object and falls back to the flat field of the
  // copy.
  const auto doRemetente = [&](const char* nome, const char* alternativo) {
    if (remetente)
      if (const Json* valor = campo(*remetente, nome)) return *valor;
    return copiaOuNulo(m, alternativo);
  };
  r["senderName"] = doRemetente("name", "senderName");
  r["senderAvatarUrl"] = doRemetente("avatarUrl", "senderAvatarUrl");

  if (apagada) {
    r["content"] = nullptr;
  } else {
    // With "oi" stored and a purged copy whose content is null, "oi" stays.
    r["content"] = copiaOuNulo(manterConteudo ? anterior : m, "content");
  }

  const Json* respostaM = campo(m, "replyTo");
  // The stored quote survives only when the incoming one is purged and both carry the same id. The
  // id must be present, since two missing ids would compare equal.
  const Json* respostaE = campo(anterior, "replyTo");
  if (!respostaM) {
    r["replyTo"] = nullptr;
  } else if (respostaE && campoLigado(*respostaM, "purged") && campoInteiro(*respostaE, "id") &&
             campoInteiro(*respostaE, "id") == campoInteiro(*respostaM, "id")) {
    r["replyTo"] = *respostaE;
  } else {
    r["replyTo"] = *respostaM;
  }

  // View-once is remembered from either side, so a copy without the flag does not turn it off.
  const bool vistaUnica = campoLigado(m, "viewOnce") || campoLigado(anterior, "viewOnce");
  const Json* anexosM = campo(m, "attachments");
  const Json* anexosE = campo(anterior, "attachments");
  if (apagada) {
    r["attachments"] = Json::array();
  } else if (!expurgada && vistaUnica) {
    // For view-once messages an empty list is meaningful and must not bring the stored attachments
    // back. For others, two stored attachments and an incoming empty list leave the two in place.
    // A purged copy also takes that second route.
    r["attachments"] = anexosM && anexosM->is_array() ? *anexosM : Json::array();
  } else if (listaNaoVazia(anexosM)) {
    r["attachments"] = *anexosM;
  } else if (anexosE && anexosE->is_array()) {
    r["attachments"] = *anexosE;
  } else {
    r["attachments"] = Json::array();
  }

  // Local sending state ends here: once a server copy is merged, local attachments and status are
  // reset.
  r["localAttachments"] = Json::array();
  const Json* reacoes = campo(m, "reactions");
  r["reactions"] = reacoes && reacoes->is_array() ? *reacoes : Json::array();
  r["isFavorite"] = campoLigado(m, "isFavorite");
  r["localStatus"] = nullptr;
  // Hiding is a local choice, so it is taken from the stored record; otherwise the next server
  // copy would show the message again.
  r["hidden"] = campoLigado(anterior, "hidden");

  // Marks a purged message with nothing left to show. The flag is not carried over from the stored
  // record, so a later copy that is not purged clears it.
  if (expurgada && !manterConteudo && r["content"].is_null() && r["attachments"].empty() &&
      campoTexto(m, "type") != "SYSTEM") {
    r["unavailable"] = true;
  }

  // Sets the field only when one side has a value, so these optional fields are left out instead
  // of written as null.
  const auto primeiroPresente = [&](const char* nome) {
    if (const Json* valor = campo(m, nome))
      r[nome] = *valor;
    else if (const Json* antigo = campo(anterior, nome))
      r[nome] = *antigo;
  };
  primeiroPresente("poll");
  primeiroPresente("expiresAt");
  // Either side can turn these on, but no merge turns them off.
  for (const char* nome : {"silent", "spoiler"}) {
    if (campoLigado(m, nome) || campoLigado(anterior, nome)) r[nome] = true;
  }
  if (vistaUnica) {
    r["viewOnce"] = true;
    const Json* abertosM = campo(m, "viewOnceOpenedBy");
    const Json* abertosE = campo(anterior, "viewOnceOpenedBy");
    if (abertosM && abertosM->is_array())
      r["viewOnceOpenedBy"] = *abertosM;
    else if (abertosE && abertosE->is_array())
      r["viewOnceOpenedBy"] = *abertosE;
    else
      r["viewOnceOpenedBy"] = Json::array();
  }
  // A deleted message gets none of the fields in this block, whatever the stored record held.
  if (!apagada) {
    const Json* metaM = campo(m, "meta");
    const Json* metaE = campo(anterior, "meta");
    // A purged copy prefers the stored meta. Otherwise only the incoming meta counts, so one the
    // server removed disappears.
    if (expurgada && metaE && metaE->is_object())
      r["meta"] = *metaE;
    else if (metaM && metaM->is_object())
      r["meta"] = *metaM;
    for (const char* nome : {"sticker", "live", "views", "authorSignature", "topicId"}) primeiroPresente(nome);
  }
  return r;
}

Resultado<void> gravarMensagem(Conexao& conexao, const Json& registro,
                               const std::optional<std::string>& chaveAnterior) {
  return gravarTextoDaMensagem(conexao, registro, compacto(registro), chaveAnterior);
}

namespace {

// Shared by the two inserts below, which differ only in their conflict clause. The fifteen places
// must stay in step with the value list in inserirLinha, and the trailing space separates the
// clause appended to it.
#define DZ_INSERIR_MENSAGEM                                                                                  \
  "INSERT INTO messages (key, id, public_id, client_message_id, conversation_id, sender_id, type, content, " \
  "created_at, updated_at, deleted_at, local_status, hidden, is_favorite, data) "                            \
  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "

// Runs `sql`, an insert of DZ_INSERIR_MENSAGEM's columns, with the row of `registro` written as `texto`.
Resultado<void> inserirLinha(Conexao& conexao, const char* sql, const Json& registro, const std::string& texto) {
  // Missing required fields get defaults: empty text, type "TEXT", and for updated_at the creation
  // time. The views passed on point into `registro`, which outlives the call.
  const auto criada = campoTrecho(registro, "createdAt");
  return conexao.executar(
      sql, {campoTrecho(registro, "key").value_or(""), campoInteiro(registro, "id"), campoTrecho(registro, "publicId"),
            campoTrecho(registro, "clientMessageId"), campoTrecho(registro, "conversationId").value_or(""),
            campoTrecho(registro, "senderId").value_or(""), campoTrecho(registro, "type").value_or("TEXT"),
            campoTrecho(registro, "content"), criada.value_or(""),
            campoTrecho(registro, "updatedAt").value_or(criada.value_or("")), campoTrecho(registro, "deletedAt"),
            campoTrecho(registro, "localStatus"), campoLigado(registro, "hidden") ? 1 : 0,
            campoLigado(registro, "isFavorite") ? 1 : 0, texto});
}

}  // namespace

// `texto` must be the serialized form of `registro`: the columns come from one and data from the
// other, and nothing here compares them.
Resultado<void> gravarTextoDaMensagem(Conexao& conexao, const Json& registro, const std::string& texto,
                                      const std::optional<std::string>& chaveAnterior) {
  // When a message moves to a new key, the old row is deleted first so that it is not stored
  // twice. Delete and insert are separate statements, so the caller needs a transaction for them
  // to land together.
  if (chaveAnterior && *chaveAnterior != campoTrecho(registro, "key").value_or("")) {
    if (auto feito = conexao.executar("DELETE FROM messages WHERE key = ?1", {*chaveAnterior}); !feito) return feito;
  }
  return inserirLinha(conexao,
                      DZ_INSERIR_MENSAGEM
                      "ON CONFLICT(key) DO UPDATE SET id = excluded.id, public_id = excluded.public_id, "
                      "client_message_id = excluded.client_message_id, conversation_id = excluded.conversation_id, "
                      "sender_id = excluded.sender_id, type = excluded.type, content = excluded.content, "
                      "created_at = excluded.created_at, updated_at = excluded.updated_at, "
                      "deleted_at = excluded.deleted_at, local_status = excluded.local_status, "
                      "hidden = excluded.hidden, is_favorite = excluded.is_favorite, data = excluded.data",
                      registro, texto);
}

// Answers false, not an error, when a row already stands in the way. The conflict clause names no
// column, so a clash on any uniqueness constraint counts, not just on the key.
Resultado<bool> inserirMensagemNova(Conexao& conexao, const Json& registro, const std::string& texto) {
  if (auto feito = inserirLinha(conexao, DZ_INSERIR_MENSAGEM "ON CONFLICT DO NOTHING", registro, texto); !feito) {
    return falha(feito.error());
  }
  // SQLite reports the rows changed by the latest completed write, so this must be read before the
  // connection runs another. An ignored insert gives 0.
  return sqlite3_changes(conexao.handle()) > 0;
}

#undef DZ_INSERIR_MENSAGEM

// `primeira` is where the message columns begin in a wider row: data, local status, hidden and
// favourite, in that order. A null flag reads as false.
Json lerMensagem(const Sentenca& linha, int primeira) {
  Json registro = lerJson(linha.texto(primeira));
  if (!registro.is_object()) return registro;
  const auto status = linha.textoOuNulo(primeira + 1);
  registro["localStatus"] = status ? Json(*status) : Json(nullptr);
  registro["hidden"] = !linha.nula(primeira + 2) && linha.inteiro(primeira + 2) == 1;
  registro["isFavorite"] = !linha.nula(primeira + 3) && linha.inteiro(primeira + 3) == 1;
  return registro;
}

// Any `coluna` other than "id" searches by key. A column name cannot be bound as a parameter,
// hence two fixed statements.
Resultado<std::optional<Json>> buscarMensagem(Conexao& conexao, std::string_view coluna, const Valor& valor) {
  auto consulta = coluna == "id"
                      ? conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM " FROM messages WHERE id = ?1", {valor})
                      : conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM " FROM messages WHERE key = ?1", {valor});
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  if (!*linha) return std::optional<Json>();
  return std::optional<Json>(lerMensagem(*consulta));
}

// Gets just the fields compararMensagens looks at, without building the whole record. An empty
// optional means there is no such row.
Resultado<std::optional<Json>> buscarOrdemDaMensagem(Conexao& conexao, const std::string& chave) {
  auto consulta = conexao.preparar("SELECT data FROM messages WHERE key = ?1", {chave});
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  if (!*linha) return std::optional<Json>();
  static constexpr std::string_view nomes[] = {"id", "createdAt", "key"};
  Json registro = Json::object();
  // The quick scan over the raw text handles the usual record; when it refuses one, the full
  // parser below starts again with a fresh value.
  if (lerCamposDeTopo(consulta->trecho(0), nomes, registro)) return std::optional<Json>(std::move(registro));
  // An odd record: top-level keys other than the three are dropped with their values as the parser meets them.
  const auto soOrdem = [](int profundidade, Json::parse_event_t evento, Json& valor) {
    if (evento != Json::parse_event_t::key || profundidade != 1) return true;
    const auto& nome = valor.get_ref<const std::string&>();
    return nome == "id" || nome == "createdAt" || nome == "key";
  };
  // Unparsable text gives an empty object, which compararMensagens places among the unsent
  // records.
  registro = Json::parse(consulta->texto(0), soOrdem, /*allow_exceptions=*/false);
  return std::optional<Json>(registro.is_discarded() ? Json::object() : std::move(registro));
}

Resultado<void> gravarConversa(Conexao& conexao, const Json& registro, const std::optional<std::string>& ultimaChave,
                               const std::string& ultimaAtividade) {
  // The column gets 0 for a missing or negative count. The data text may still hold the original
  // number, but lerConversa replaces it with the column's.
  const auto naoLidas = campoInteiro(registro, "unreadCount");
  // A record read back from its row already holds a null lastMessage and is written as it is.
  const auto ultima = registro.is_object() ? registro.find("lastMessage") : registro.end();
  std::string dados;
  if (!registro.is_object() || (ultima != registro.end() && ultima->is_null())) {
    dados = compacto(registro);
  } else {
    // lastMessage is not kept in the data text, since the row refers to it by `ultimaChave`. The
    // record is const, so the null goes into a copy, also when the field was missing.
    Json copia = registro;
    copia["lastMessage"] = nullptr;
    dados = compacto(copia);
  }
  return conexao.executar(
      "INSERT INTO conversations (id, type, title, peer_id, is_pinned, is_archived, is_muted, unread_count, "
      "last_read_message_id, delivered_up_to_id, read_up_to_id, last_activity_at, last_message_key, left_at, data) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
      "ON CONFLICT(id) DO UPDATE SET type = excluded.type, title = excluded.title, peer_id = excluded.peer_id, "
      "is_pinned = excluded.is_pinned, is_archived = excluded.is_archived, is_muted = excluded.is_muted, "
      "unread_count = excluded.unread_count, last_read_message_id = excluded.last_read_message_id, "
      "delivered_up_to_id = excluded.delivered_up_to_id, read_up_to_id = excluded.read_up_to_id, "
      "last_activity_at = excluded.last_activity_at, last_message_key = excluded.last_message_key, "
      "left_at = excluded.left_at, data = excluded.data",
      {campoTrecho(registro, "id").value_or(""), campoTrecho(registro, "type").value_or("DIRECT"),
       campoTrecho(registro, "title"), campoTrecho(registro, "peerId"), campoLigado(registro, "isPinned") ? 1 : 0,
       campoLigado(registro, "isArchived") ? 1 : 0, campoLigado(registro, "isMuted") ? 1 : 0,
       naoLidas && *naoLidas > 0 ? *naoLidas : 0, campoInteiro(registro, "lastReadMessageId"),
       campoInteiro(registro, "deliveredUpToId"), campoInteiro(registro, "readUpToId"), ultimaAtividade, ultimaChave,
       campoTrecho(registro, "leftAt"), dados});
}

// The positions 0 to 8 follow the order of DZ_COLUNAS_DA_CONVERSA, and buscarConversa uses 3, 4
// and 5 again. Reordering that list means changing both.
Json lerConversa(const Sentenca& linha) {
  Json registro = lerJson(linha.texto(0));
  if (!registro.is_object()) return registro;
  const auto ligado = [&](int coluna) { return !linha.nula(coluna) && linha.inteiro(coluna) == 1; };
  const auto inteiroOuNulo = [&](int coluna) {
    const auto valor = linha.inteiroOuNulo(coluna);
    return valor ? Json(*valor) : Json(nullptr);
  };
  registro["isPinned"] = ligado(1);
  registro["isArchived"] = ligado(2);
  registro["isMuted"] = ligado(3);
  registro["unreadCount"] = linha.inteiro(4);
  registro["lastReadMessageId"] = inteiroOuNulo(5);
  registro["deliveredUpToId"] = inteiroOuNulo(6);
  registro["readUpToId"] = inteiroOuNulo(7);
  const auto saida = linha.textoOuNulo(8);
  registro["leftAt"] = saida ? Json(*saida) : Json(nullptr);
  return registro;
}

Resultado<std::optional<LinhaDeConversa>> buscarConversa(Conexao& conexao, std::string_view id) {
  auto consulta = conexao.preparar("SELECT " DZ_COLUNAS_DA_CONVERSA " FROM conversations WHERE id = ?1", {id});
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  if (!*linha) return std::optional<LinhaDeConversa>();
  // All fields are taken while the statement still stands on its row. The unread count and read
  // position are also kept as plain integers beside the record, so they stay unchanged when a
  // caller edits its JSON.
  return std::optional<LinhaDeConversa>(LinhaDeConversa{
      .registro = lerConversa(*consulta),
      .ultimaChave = consulta->textoOuNulo(colunaUltimaChave),
      .ultimaAtividade = consulta->texto(colunaUltimaAtividade),
      .naoLidas = consulta->inteiro(4),
      .ultimaLida = consulta->inteiroOuNulo(5),
      .silenciada = !consulta->nula(3) && consulta->inteiro(3) == 1,
  });
}

Resultado<void> gravarUsuario(Conexao& conexao, const Json& usuario) {
  const auto id = campoTrecho(usuario, "id");
  const auto nome = campoTrecho(usuario, "name");
  // A user without a text id and name is passed over as a success, so one incomplete entry does
  // not stop a batch.
  if (!id || !nome) return {};
  // A merge patch applied twice in a row gives what it gave once, so a copy equal to the last one this connection
  // wrote for the same id (a batch, or a page after page, full of the same senders) is skipped.
  auto& gravados = conexao.usuariosGravados();
  const auto anterior = gravados.find(*id);
  if (anterior != gravados.end() && anterior->second == usuario) return {};
  // The patch merges objects: a stored field missing from the new copy stays, and one sent as null
  // is removed. A stored {"name":"A","bio":"b"} patched with {"name":"C"} gives
  // {"name":"C","bio":"b"}. IS NOT also compares nulls properly, where <> would give null.
  auto feito = conexao.executar(
      "INSERT INTO users (id, name, data) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(id) DO UPDATE SET name = excluded.name, data = json_patch(users.data, excluded.data) "
      // A sender seen again with nothing new leaves the row, and its page, untouched.
      "WHERE users.name IS NOT excluded.name OR users.data IS NOT json_patch(users.data, excluded.data)",
      {*id, *nome, compacto(usuario)});
  if (!feito) return feito;
  // Remembered only after the write succeeded, so a failed one is tried again the next time the
  // user appears.
  gravados.insert_or_assign(std::string(*id), usuario);
  return {};
}

// Anything but a list is ignored. The first error ends the loop, and users written before it are
// not undone here.
Resultado<void> gravarUsuarios(Conexao& conexao, const Json& usuarios) {
  if (!usuarios.is_array()) return {};
  for (const auto& usuario : usuarios) {
    if (auto feito = gravarUsuario(conexao, usuario); !feito) return feito;
  }
  return {};
}

}  // namespace dz::store
