#include "shell/linux/ponte_de_mensagens.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "shell/chamada_da_pagina.hpp"
#include "shell/chave_da_ponte.hpp"

namespace dz::shell {

namespace {

constexpr const char* chaveDoDespachante = "dz-despachante";
constexpr const char* chaveDaVisao = "dz-chave-da-ponte";

/// "scheme://host[:port]" of the address the view shows; empty when it has none.
std::string origemDe(const char* endereco) {
  if (!endereco) return {};
  const std::string_view uri(endereco);
  const auto esquema = uri.find("://");
  if (esquema == std::string_view::npos) return {};
  return std::string(uri.substr(0, uri.find_first_of("/?#", esquema + 3)));
}

std::optional<std::string> textoDe(JSCValue* objeto, const char* nome) {
  JSCValue* valor = jsc_value_object_get_property(objeto, nome);
  std::optional<std::string> texto;
  if (jsc_value_is_string(valor)) {
    char* bruto = jsc_value_to_string(valor);
    texto = bruto;
    g_free(bruto);
  }
  g_object_unref(valor);
  return texto;
}

gboolean aoReceber(WebKitUserContentManager*, JSCValue* mensagem, WebKitScriptMessageReply* resposta, gpointer dados) {
  auto* visao = WEBKIT_WEB_VIEW(dados);
  auto* despachante =
      static_cast<Despachante*>(g_object_get_data(G_OBJECT(webkit_web_view_get_context(visao)), chaveDoDespachante));
  JSCContext* contexto = jsc_value_get_context(mensagem);
  g_object_ref(contexto);
  webkit_script_message_reply_ref(resposta);
  // Plain pointers on purpose: an answer still pending when the main loop has gone is dropped with the process,
  // never sent from whatever thread happens to destroy it.
  auto responder = [contexto, resposta](Resposta obtida) {
    JSCValue* valor = jsc_value_new_object(contexto, nullptr, nullptr);
    JSCValue* status = jsc_value_new_number(contexto, obtida.status);
    JSCValue* texto = jsc_value_new_string(contexto, jsonEmAscii(obtida.corpo).c_str());
    jsc_value_object_set_property(valor, "status", status);
    jsc_value_object_set_property(valor, "texto", texto);
    webkit_script_message_reply_return_value(resposta, valor);
    g_object_unref(texto);
    g_object_unref(status);
    g_object_unref(valor);
    webkit_script_message_reply_unref(resposta);
    g_object_unref(contexto);
  };
  const bool objeto = jsc_value_is_object(mensagem);
  auto caminho = objeto ? textoDe(mensagem, "caminho") : std::nullopt;
  auto corpo = objeto ? textoDe(mensagem, "corpo") : std::nullopt;
  const auto chave = objeto ? textoDe(mensagem, "chave") : std::nullopt;
  if (!despachante || !caminho || !corpo) {
    responder({400, Json("A mensagem para o host deve ter caminho e corpo em texto").dump()});
    return TRUE;
  }
  const auto* daVisao = static_cast<const std::string*>(g_object_get_data(G_OBJECT(visao), chaveDaVisao));
  const auto origem = origemDoChamador(origemDe(webkit_web_view_get_uri(visao)), chave.value_or(""),
                                       daVisao ? *daVisao : std::string_view{});
  atenderChamadaDaPagina(*despachante, origem, *caminho, std::move(*corpo), {}, std::move(responder));
  return TRUE;
}

}  // namespace

void prepararPonteDeMensagens(WebKitWebContext* contexto, Despachante& despachante) {
  g_object_set_data(G_OBJECT(contexto), chaveDoDespachante, &despachante);
}

void ligarPonteDeMensagens(WebKitWebView* visao) {
  WebKitUserContentManager* gerente = webkit_web_view_get_user_content_manager(visao);
  // A key of each view, given to its top frame before any of the page's own scripts runs.
  auto* chave = new std::string(novaChaveDaPonte());
  g_object_set_data_full(G_OBJECT(visao), chaveDaVisao, chave,
                         [](gpointer dados) { delete static_cast<std::string*>(dados); });
  const char* soOApp[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(scriptDaChave(*chave).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, soOApp, nullptr);
  webkit_user_content_manager_add_script(gerente, script);
  webkit_user_script_unref(script);
  // Each view has a content manager of its own, so the handler knows which view, and so which page, is calling.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(gerente, nomeDaPonteDeMensagens, nullptr))
    return;
  const std::string sinal = std::string("script-message-with-reply-received::") + nomeDaPonteDeMensagens;
  g_signal_connect_object(gerente, sinal.c_str(), G_CALLBACK(aoReceber), visao, static_cast<GConnectFlags>(0));
}

}  // namespace dz::shell
