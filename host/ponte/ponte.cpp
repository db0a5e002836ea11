/*
 * Serves the command dispatcher over HTTP on the loopback address. ouvir opens the port and
 * installs atender, which answers CORS preflights, checks the token and method, then hands the
 * path, headers and body to the dispatcher. An answer may come during that call or after it, so
 * each request has a shared Atendimento recording whether it was answered or paused. That record
 * has no lock: the responder has to run on the thread that runs the handler.
 */
#include "ponte/ponte.hpp"

#include <cctype>
#include <map>
#include <memory>

namespace dz::ponte {

namespace {

void cabecalhosCors(SoupServerMessage* mensagem) {
  SoupMessageHeaders* saida = soup_server_message_get_response_headers(mensagem);
  soup_message_headers_replace(saida, "Access-Control-Allow-Origin", "*");
  soup_message_headers_replace(saida, "Access-Control-Allow-Methods", "POST");
  soup_message_headers_replace(saida, "Access-Control-Allow-Headers",
                               "authorization, content-type, x-id, x-mime, x-miniatura");
}

// Sets the CORS headers on errors too, as a browser page from another origin could not read a 401
// or 405 without them. The body is copied, so corpo may be a temporary.
void responderJson(SoupServerMessage* mensagem, int status, const std::string& corpo) {
  cabecalhosCors(mensagem);
  soup_server_message_set_status(mensagem, static_cast<guint>(status), nullptr);
  soup_server_message_set_response(mensagem, "application/json", SOUP_MEMORY_COPY, corpo.data(), corpo.size());
}

// Compares without stopping at the first difference, so the answer time tells nothing about the token's content.
bool iguaisEmTempoConstante(std::string_view recebido, std::string_view esperado) {
  // The loop below indexes both views up to esperado's size, so the sizes must match first.
  if (recebido.size() != esperado.size()) return false;
  unsigned char diferenca = 0;
  for (size_t i = 0; i < esperado.size(); ++i) diferenca |= static_cast<unsigned char>(recebido[i] ^ esperado[i]);
  return diferenca == 0;
}

// One request on its way: it may be answered before the handler returns (sync commands) or later (async ones).
struct Atendimento {
  SoupServerMessage* mensagem;
  bool pausado = false;
  bool respondido = false;
};

}  // namespace

// ouvir may never have run, leaving servidor_ null; after a failed ouvir the server still exists
// and is released here.
ServidorPonte::~ServidorPonte() {
  if (servidor_) {
    soup_server_disconnect(servidor_);
    g_object_unref(servidor_);
  }
}

Resultado<unsigned> ServidorPonte::ouvir(unsigned porta) {
  servidor_ = soup_server_new(nullptr, nullptr);
  GError* erro = nullptr;
  GInetAddress* local = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // The socket address takes its own reference to local, which is why ours can be dropped right
  // after.
  GSocketAddress* endereco = g_inet_socket_address_new(local, static_cast<guint16>(porta));
  g_object_unref(local);
  const bool ok = soup_server_listen(servidor_, endereco, static_cast<SoupServerListenOptions>(0), &erro);
  g_object_unref(endereco);
  if (!ok) {
    // The message belongs to the GError, so it is copied before the error is freed.
    std::string texto = erro->message;
    g_error_free(erro);
    return falha(texto);
  }
  // A null path makes this the handler for every path. The object's address is stored as user
  // data, so it must stay in place while the server is connected.
  soup_server_add_handler(servidor_, nullptr, atender, this, nullptr);
  // With porta 0 the system picks the port, so the bound one is read back from the server's own
  // addresses.
  GSList* enderecos = soup_server_get_uris(servidor_);
  const unsigned escolhida = enderecos ? static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(enderecos->data))) : 0;
  g_slist_free_full(enderecos, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return escolhida;
}

bool ServidorPonte::autorizado(SoupServerMessage* mensagem) const {
  const char* valor = soup_message_headers_get_one(soup_server_message_get_request_headers(mensagem), "Authorization");
  const std::string_view recebido = valor ? valor : "";
  constexpr std::string_view prefixo = "Bearer ";
  // The scheme is matched exactly, case included: "Bearer abc" leaves "abc" to compare, while a
  // missing header became "" and fails here.
  if (!recebido.starts_with(prefixo)) return false;
  return iguaisEmTempoConstante(recebido.substr(prefixo.size()), token_);
}

void ServidorPonte::atender(SoupServer*, SoupServerMessage* mensagem, const char* caminho, GHashTable*,
                            gpointer dados) {
  auto& ponte = *static_cast<ServidorPonte*>(dados);
  const std::string_view metodo = soup_server_message_get_method(mensagem);
  // Comes before the token check because browsers send preflights without the Authorization
  // header; a 401 here would block the real request.
  if (metodo == "OPTIONS") {
    cabecalhosCors(mensagem);
    soup_server_message_set_status(mensagem, 204, nullptr);
    return;
  }
  if (!ponte.autorizado(mensagem)) return responderJson(mensagem, 401, Json("Token inválido").dump());
  if (metodo != "POST") return responderJson(mensagem, 405, Json("Use POST").dump());

  std::map<std::string, std::string> cabecalhos;
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, soup_server_message_get_request_headers(mensagem));
  const char *nome, *valor;
  while (soup_message_headers_iter_next(&it, &nome, &valor)) {
    std::string chave = nome;
    // Lower case gives the dispatcher one spelling per header; if a name repeats, the last value
    // wins. The unsigned char cast is needed because tolower is undefined for negative values.
    for (auto& c : chave) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    cabecalhos[chave] = valor;
  }
  GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(mensagem));
  gsize tamanho = 0;
  const auto* inicio = static_cast<const char*>(g_bytes_get_data(bytes, &tamanho));
  std::string corpo(inicio ? inicio : "", tamanho);
  g_bytes_unref(bytes);

  std::string comando = caminho ? caminho : "";
  while (!comando.empty() && comando.front() == '/') comando.erase(0, 1);

  auto atendimento = std::make_shared<Atendimento>(Atendimento{mensagem});
  // Keeps the message alive until the responder has run, even if the connection closes meanwhile;
  // the responder drops this reference last.
  g_object_ref(mensagem);
  ponte.despachante_.despachar(comando, std::move(corpo), std::move(cabecalhos), [atendimento](Resposta resposta) {
    responderJson(atendimento->mensagem, resposta.status, resposta.corpo);
    atendimento->respondido = true;
    if (atendimento->pausado) soup_server_message_unpause(atendimento->mensagem);
    g_object_unref(atendimento->mensagem);
  });
  // If the answer already came, respondido is true and libsoup sends it when this handler returns.
  // Otherwise the message is paused, or libsoup would send an unfinished reply, and pausado tells
  // the responder to resume it.
  if (!atendimento->respondido) {
    soup_server_message_pause(mensagem);
    atendimento->pausado = true;
  }
}

}  // namespace dz::ponte
