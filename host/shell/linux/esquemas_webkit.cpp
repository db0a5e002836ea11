/*
 * Serves the page's app, asset and ipc requests from inside WebKit. Replies held in memory,
 * including asset errors, go out through terminar, while an asset that opens is streamed from
 * disk. An ipc request is copied into a PedidoIpc and handed to atenderIpc together with a
 * callback that finishes it, so the request stays referenced until that reply arrives.
 * registrarEsquemas ties the handlers to the context and sets the security rules their schemes
 * need.
 */
#include "shell/linux/esquemas_webkit.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "base/pasta_de_dados.hpp"
#include "shell/ativos.hpp"
#include "shell/esquemas.hpp"
#include "shell/ipc.hpp"
#include "shell/laco_principal.hpp"
#include "shell/linux/ponte_de_mensagens.hpp"

namespace dz::shell {

namespace {

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

// Takes the body over in a heap string that the GBytes borrows, so the text is not copied again.
// WebKit may read the stream after this returns; the string is deleted when the last reference to
// the bytes goes.
void terminar(WebKitURISchemeRequest* pedido, int status, const Cabecalhos& cabecalhos, std::string corpo) {
  auto* dono = new std::string(std::move(corpo));
  const gsize tamanho = dono->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      dono->data(), tamanho, [](gpointer dados) { delete static_cast<std::string*>(dados); }, dono);
  GInputStream* fluxo = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resposta = webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(tamanho));
  webkit_uri_scheme_response_set_status(resposta, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [nome, valor] : cabecalhos) {
    soup_message_headers_append(soup, nome.c_str(), valor.c_str());
    // WebKit takes the MIME type from the response itself, so it is set there as well as among the
    // headers. The match is exact, including case.
    if (nome == "Content-Type") webkit_uri_scheme_response_set_content_type(resposta, valor.c_str());
  }
  // Takes ownership of the headers, which is why they are not released with the other objects
  // below.
  webkit_uri_scheme_response_set_http_headers(resposta, soup);
  webkit_uri_scheme_request_finish_with_response(pedido, resposta);
  g_object_unref(resposta);
  g_object_unref(fluxo);
  g_bytes_unref(bytes);
}

void responderApp(WebKitURISchemeRequest* pedido, gpointer) {
  // The qualified name finds the function declared directly in dz::shell, not this handler in the
  // unnamed namespace.
  auto resposta = shell::responderApp(webkit_uri_scheme_request_get_path(pedido));
  terminar(pedido, resposta.status, resposta.cabecalhos, std::move(resposta.corpo));
}

void responderAsset(WebKitURISchemeRequest* pedido, gpointer) {
  // Failures carry the origin header too; without it the page's script could not read the status
  // or the text.
  const Cabecalhos cors{{"Access-Control-Allow-Origin", std::string(origemDoApp)},
                        {"Content-Type", "text/plain; charset=utf-8"}};
  const auto pasta = pastaDeDados();
  if (!pasta) return terminar(pedido, 500, cors, pasta.error());
  const auto alvo = resolverAsset(webkit_uri_scheme_request_get_path(pedido), *pasta / "midia");
  if (alvo.status != 200)
    return terminar(pedido, alvo.status, cors, alvo.status == 403 ? "proibido" : "não encontrado");
  GFile* arquivo = g_file_new_for_path(alvo.arquivo.c_str());
  GError* erro = nullptr;
  GFileInputStream* fluxo = g_file_read(arquivo, nullptr, &erro);
  g_object_unref(arquivo);
  if (!fluxo) {
    std::string texto = erro->message;
    g_error_free(erro);
    return terminar(pedido, 404, cors, texto);
  }
  // The error_code overload does not throw. When the size cannot be read, the length goes out as
  // -1, which WebKit takes as unknown.
  std::error_code semErro;
  const auto tamanho = std::filesystem::file_size(alvo.arquivo, semErro);
  WebKitURISchemeResponse* resposta =
      webkit_uri_scheme_response_new(G_INPUT_STREAM(fluxo), semErro ? -1 : static_cast<gint64>(tamanho));
  const std::string tipo = tipoPorExtensao(alvo.arquivo.filename().string());
  webkit_uri_scheme_response_set_content_type(resposta, tipo.c_str());
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup, "Access-Control-Allow-Origin", std::string(origemDoApp).c_str());
  soup_message_headers_append(soup, "Content-Type", tipo.c_str());
  webkit_uri_scheme_response_set_http_headers(resposta, soup);
  webkit_uri_scheme_request_finish_with_response(pedido, resposta);
  g_object_unref(resposta);
  g_object_unref(fluxo);
}

// Context of the ipc handler. It only refers to the dispatcher and the pool; WebKit holds the one
// instance and deletes it through the destroy function given at registration.
struct ServicoIpc {
  Despachante& despachante;
  PoolDeTarefas& pool;
};

// Blocks until a read returns zero or less, appending up to 65536 bytes a turn: a body of 100000
// bytes takes at least two reads. A null stream gives an empty text.
std::string lerTudo(GInputStream* fluxo) {
  std::string corpo;
  if (!fluxo) return corpo;
  char bloco[65536];
  for (;;) {
    const gssize lidos = g_input_stream_read(fluxo, bloco, sizeof bloco, nullptr, nullptr);
    if (lidos <= 0) break;
    corpo.append(bloco, static_cast<size_t>(lidos));
  }
  return corpo;
}

void responderIpc(WebKitURISchemeRequest* pedido, gpointer dados) {
  auto& servico = *static_cast<ServicoIpc*>(dados);
  PedidoIpc ipc;
  if (SoupMessageHeaders* recebidos = webkit_uri_scheme_request_get_http_headers(pedido)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, recebidos);
    const char *nome, *valor;
    while (soup_message_headers_iter_next(&it, &nome, &valor)) {
      std::string chave = nome;
      // Header names ignore case, so they are stored in lower case: Content-Type is found as
      // content-type. The cast keeps tolower defined for bytes above 127.
      for (auto& c : chave) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ipc.cabecalhos[chave] = valor;
    }
  }
  const char* metodo = webkit_uri_scheme_request_get_http_method(pedido);
  ipc.metodo = metodo ? metodo : "";
  ipc.caminho = webkit_uri_scheme_request_get_path(pedido);
  GInputStream* fluxo = webkit_uri_scheme_request_get_http_body(pedido);
  // The reader may run on a worker; whichever copy of it goes last lets go of the stream.
  std::shared_ptr<GInputStream> corpo(fluxo, [](GInputStream* f) {
    // A shared_ptr given a deleter runs it even for a null pointer, hence the test.
    if (f) g_object_unref(f);
  });
  ipc.lerCorpo = [corpo] { return lerTudo(corpo.get()); };
  // The reply may come after this handler has returned. This reference is balanced by the unref in
  // the callback, so atenderIpc has to call it exactly once.
  g_object_ref(pedido);
  atenderIpc(servico.despachante, servico.pool, std::move(ipc), [pedido](Resposta resposta) {
    const Cabecalhos json{{"Content-Type", "application/json"},
                          {"Access-Control-Allow-Origin", std::string(origemDoApp)}};
    terminar(pedido, resposta.status, json, std::move(resposta.corpo));
    g_object_unref(pedido);
  });
}

}  // namespace

void registrarEsquemas(WebKitWebContext* contexto, Despachante& despachante, PoolDeTarefas& pool) {
  WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(contexto);
  for (const char* esquema : {"app", "asset", "ipc"})
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, esquema);
  // The page's origin is the app's, so its calls to ipc and asset cross origins; their handlers
  // answer with the matching Access-Control-Allow-Origin.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, "asset");

  webkit_web_context_register_uri_scheme(contexto, "app", responderApp, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(contexto, "asset", responderAsset, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(contexto, "ipc", responderIpc, new ServicoIpc{despachante, pool},
                                         [](gpointer dados) { delete static_cast<ServicoIpc*>(dados); });
  prepararPonteDeMensagens(contexto, despachante);
}

}  // namespace dz::shell
