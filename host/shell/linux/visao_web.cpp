#include "shell/linux/visao_web.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/configuracoes.hpp"
#include "base/disco.hpp"
#include "shell/esquemas.hpp"
#include "shell/linux/abridor.hpp"
#include "shell/linux/dialogos.hpp"
#include "shell/linux/menu_de_contexto.hpp"
#include "shell/linux/ponte_de_mensagens.hpp"
#include "shell/linux/rede.hpp"
#include "shell/permissoes.hpp"

namespace dz::shell {

namespace {

// The slash added to the root keeps out longer hosts that merely begin with the app's origin.
// Unlike concederPermissao, this also accepts about:blank, which may be navigated to but is
// granted nothing.
bool daPagina(const std::string& endereco) {
  const std::string raiz = std::string(origemDoApp) + "/";
  return endereco == origemDoApp || endereco.starts_with(raiz) || endereco == "about:blank";
}

// Settles navigations and new windows itself, and returns TRUE once it has. A new-window request
// for an outside address goes to the system; a plain navigation there is ignored, and so is a new
// window for the app's own page.
gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo, gpointer) {
  // FALSE leaves responses to WebKit's default. This must come before the cast below, because a
  // response decision is not a navigation decision.
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* acao =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
  const std::string endereco = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
  const guint modificadores = webkit_navigation_action_get_modifiers(acao);
  // Ctrl or Shift held during a navigation counts as asking for another window, so a Ctrl+click on
  // an outside link opens in the system even though WebKit reports an ordinary navigation.
  const bool pedeOutraJanela = tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                               (modificadores & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  if (pedeOutraJanela && esquemaExterno(endereco)) {
    (void)abrirNoSistema(endereco);  // a missing handler is the desktop's business, not the page's
    webkit_policy_decision_ignore(decisao);
    return TRUE;
  }
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && daPagina(endereco)) {
    webkit_policy_decision_use(decisao);
    return TRUE;
  }
  webkit_policy_decision_ignore(decisao);
  return TRUE;
}

gboolean mostrarDialogo(WebKitWebView* visao, WebKitScriptDialog* dialogo, gpointer) {
  const auto tipo = webkit_script_dialog_get_dialog_type(dialogo);
  if (tipo != WEBKIT_SCRIPT_DIALOG_ALERT && tipo != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* topo = gtk_widget_get_toplevel(GTK_WIDGET(visao));
  const bool confirmacao = tipo == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget* caixa =
      novaCaixa(GTK_IS_WINDOW(topo) ? GTK_WINDOW(topo) : nullptr, confirmacao ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                webkit_script_dialog_get_message(dialogo));
  // The page's own prompts name no action: the app asks its questions through the shell instead.
  if (confirmacao) adicionarBotao(caixa, "Cancelar", GTK_RESPONSE_CANCEL);
  adicionarBotao(caixa, "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(caixa), GTK_RESPONSE_OK);
  // The page's script goes on while the box is open; the answer reaches it when the user picks one.
  webkit_script_dialog_ref(dialogo);
  g_signal_connect(caixa, "response", G_CALLBACK(+[](GtkDialog* caixa, gint resposta, gpointer dados) {
                     auto* dialogo = static_cast<WebKitScriptDialog*>(dados);
                     if (webkit_script_dialog_get_dialog_type(dialogo) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                       webkit_script_dialog_confirm_set_confirmed(dialogo, resposta == GTK_RESPONSE_OK);
                     webkit_script_dialog_close(dialogo);
                     webkit_script_dialog_unref(dialogo);
                     gtk_widget_destroy(GTK_WIDGET(caixa));
                   }),
                   dialogo);
  gtk_widget_show(caixa);
  return TRUE;
}

// WebKit gives null for a view with no address yet. The empty string used instead matches no
// origin, so such a view is refused permissions.
std::string enderecoDe(WebKitWebView* visao) {
  const char* endereco = webkit_web_view_get_uri(visao);
  return endereco ? endereco : "";
}

gboolean decidirPermissao(WebKitWebView* visao, WebKitPermissionRequest* pedido, gpointer) {
  const auto pedida = WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(pedido) ? Permissao::notificacoes : Permissao::outra;
  if (concederPermissao(pedida, enderecoDe(visao)))
    webkit_permission_request_allow(pedido);
  else
    webkit_permission_request_deny(pedido);
  return TRUE;
}

// Keeps the page's notification and its view alive while the desktop may still report a click on it.
class NotificacaoDaPagina {
 public:
  // Takes a reference on both objects, released in the destructor; copying is deleted because a
  // copy would release them twice.
  NotificacaoDaPagina(WebKitWebView* visao, WebKitNotification* notificacao)
      : visao_(WEBKIT_WEB_VIEW(g_object_ref(visao))), notificacao_(WEBKIT_NOTIFICATION(g_object_ref(notificacao))) {}
  ~NotificacaoDaPagina() {
    g_object_unref(notificacao_);
    g_object_unref(visao_);
  }
  NotificacaoDaPagina(const NotificacaoDaPagina&) = delete;
  NotificacaoDaPagina& operator=(const NotificacaoDaPagina&) = delete;

  // A view outside a window is its own toplevel and fails the GTK_IS_WINDOW test; the page still
  // gets its click. The token has to be set before the window is presented, since presenting is
  // what uses it.
  void clicada(const std::string& tokenDeAtivacao) const {
    GtkWidget* topo = gtk_widget_get_toplevel(GTK_WIDGET(visao_));
    if (GTK_IS_WINDOW(topo)) {
      // Without the desktop's token a window manager may only flag the window instead of focusing it.
      if (!tokenDeAtivacao.empty()) gtk_window_set_startup_id(GTK_WINDOW(topo), tokenDeAtivacao.c_str());
      gtk_widget_show(topo);
      gtk_window_deiconify(GTK_WINDOW(topo));
      gtk_window_present(GTK_WINDOW(topo));
    }
    webkit_notification_clicked(notificacao_);
    // The desktop's copy is gone; the page's follows, so the page can forget it.
    webkit_notification_close(notificacao_);
  }
  // The desktop's copy ended without a click. Closing the page's one emits "closed", so the
  // handler connected in mostrarNotificacao runs and asks the platform to withdraw the same id.
  void sumiu() const { webkit_notification_close(notificacao_); }

 private:
  WebKitWebView* visao_;
  WebKitNotification* notificacao_;
};

// Data of one "closed" handler. It owns nothing, and the closure's destroy function deletes it
// when the handler is disconnected or the notification is finalized.
struct Retirada {
  Plataforma* plataforma;
  IdDeNotificacao id;
};

// Returns TRUE on each path, even when nothing is shown, so WebKit never falls back to its own
// notification.
gboolean mostrarNotificacao(WebKitWebView* visao, WebKitNotification* notificacao, gpointer dados) {
  auto& plataforma = *static_cast<Plataforma*>(dados);
  // Granted to the app's page only; a notification from anything else loaded here is dropped.
  if (!concederPermissao(Permissao::notificacoes, enderecoDe(visao))) return TRUE;
  // Both callbacks share this one object, so the page's notification and view are released only
  // when the last of the two is dropped.
  auto pagina = std::make_shared<NotificacaoDaPagina>(visao, notificacao);
  const char* titulo = webkit_notification_get_title(notificacao);
  const char* corpo = webkit_notification_get_body(notificacao);
  const IdDeNotificacao id = plataforma.notificar(
      Notificacao{titulo ? titulo : "", corpo ? corpo : "",
                  [pagina](const std::string& token) { pagina->clicada(token); }, [pagina] { pagina->sumiu(); }});
  // With id 0 there is nothing to withdraw later, so no "closed" handler is connected.
  if (id == 0) return TRUE;
  // Closed by the page (or replaced by a newer one with its tag): the desktop's copy goes too.
  g_signal_connect_data(
      notificacao, "closed", G_CALLBACK(+[](WebKitNotification*, gpointer dados) {
        const auto* retirada = static_cast<Retirada*>(dados);
        retirada->plataforma->retirarNotificacao(retirada->id);
      }),
      new Retirada{&plataforma, id}, [](gpointer dados, GClosure*) { delete static_cast<Retirada*>(dados); },
      G_CONNECT_DEFAULT);
  return TRUE;
}

void configurarVisao(WebKitWebView* visao, Plataforma& plataforma) {
  WebKitSettings* ajustes = webkit_web_view_get_settings(visao);
  // Only the variable's presence counts: set to 0 or to nothing, it still turns on the inspector
  // and console output.
  const bool depurar = g_getenv("DOVURO_DEPURAR") != nullptr;
  webkit_settings_set_enable_developer_extras(ajustes, depurar);
  webkit_settings_set_enable_write_console_messages_to_stdout(ajustes, depurar);
  webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
  g_signal_connect(visao, "decide-policy", G_CALLBACK(decidir), nullptr);
  g_signal_connect(visao, "script-dialog", G_CALLBACK(mostrarDialogo), nullptr);
  g_signal_connect(visao, "permission-request", G_CALLBACK(decidirPermissao), nullptr);
  g_signal_connect(visao, "show-notification", G_CALLBACK(mostrarNotificacao), &plataforma);
}

// What the views of one context share; it lives as long as the context.
struct DaContexto {
  WebKitWebContext* contexto;
  Plataforma* plataforma;
};

// The zoom every view of a context shows, and the views alive now; it lives as long as the context.
struct ZoomDoContexto {
  double nivel = 1.0;
  std::vector<WebKitWebView*> visoes;
};

ZoomDoContexto& zoomDe(WebKitWebContext* contexto) {
  auto* zoom = static_cast<ZoomDoContexto*>(g_object_get_data(G_OBJECT(contexto), "dz-zoom"));
  if (!zoom) {
    zoom = new ZoomDoContexto;
    g_object_set_data_full(G_OBJECT(contexto), "dz-zoom", zoom,
                           [](gpointer dados) { delete static_cast<ZoomDoContexto*>(dados); });
  }
  return *zoom;
}

void seguirZoom(WebKitWebContext* contexto, WebKitWebView* visao) {
  auto& zoom = zoomDe(contexto);
  zoom.visoes.push_back(visao);
  webkit_web_view_set_zoom_level(visao, zoom.nivel);
  // The view holds the context, so the context's record is still there when the view goes.
  g_object_weak_ref(
      G_OBJECT(visao),
      [](gpointer dados, GObject* foi) {
        std::erase_if(static_cast<ZoomDoContexto*>(dados)->visoes,
                      [foi](WebKitWebView* visao) { return G_OBJECT(visao) == foi; });
      },
      &zoom);
}

// The new view belongs to the window it is packed in. When the page closes itself, the swapped
// "close" handler receives the window as its first argument and destroys it, and the view with it.
WebKitWebView* visaoParaAutomacao(WebKitAutomationSession*, gpointer dados) {
  const auto* doContexto = static_cast<DaContexto*>(dados);
  // WebKit accepts only a view built as controlled by automation here, hence the true.
  GtkWidget* visao = criarVisaoWeb(doContexto->contexto, *doContexto->plataforma, true);
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(janela), std::string(configuracoes::nomeDoProduto).c_str());
  gtk_window_set_default_size(GTK_WINDOW(janela), 1280, 820);
  gtk_container_add(GTK_CONTAINER(janela), visao);
  g_signal_connect_swapped(visao, "close", G_CALLBACK(gtk_widget_destroy), janela);
  gtk_widget_show_all(janela);
  return WEBKIT_WEB_VIEW(visao);
}

// The name and version have to be set while this signal runs, because the driver matches them
// against the browser it was asked for. The view handler is connected here too, before the session
// asks for its first view.
void automacaoIniciada(WebKitWebContext*, WebKitAutomationSession* sessao, gpointer doContexto) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(configuracoes::nomeDoProduto).c_str());
  webkit_application_info_set_version(info, 0, 3, 0);
  webkit_automation_session_set_application_info(sessao, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessao, "create-web-view", G_CALLBACK(visaoParaAutomacao), doContexto);
}

}  // namespace

WebKitWebContext* criarContextoWeb(const std::filesystem::path& pastaDeDados, bool automacao, Plataforma& plataforma) {
  const auto dados = (pastaDeDados / "webview").string();
  const auto cache = (pastaDeDados / "webview-cache").string();
  // WebKit's own processes write inside these with the umask's modes; made first and owner-only, the folders keep
  // what lies inside to the owner. A failure leaves WebKit to make them itself.
  for (const auto& pasta : {dados, cache}) (void)criarPastaPrivada(pasta);
  WebKitWebsiteDataManager* gerente = webkit_website_data_manager_new("base-data-directory", dados.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* contexto = webkit_web_context_new_with_website_data_manager(gerente);
  g_object_unref(gerente);
  webkit_web_context_set_cache_model(contexto, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The page finds its notifications already granted and never has to ask.
  WebKitSecurityOrigin* origem = webkit_security_origin_new_for_uri(std::string(origemDoApp).c_str());
  GList* permitidas = g_list_append(nullptr, origem);
  webkit_web_context_initialize_notification_permissions(contexto, permitidas, nullptr);
  g_list_free(permitidas);
  webkit_security_origin_unref(origem);
  if (automacao) {
    auto* doContexto = new DaContexto{contexto, &plataforma};
    g_object_set_data_full(G_OBJECT(contexto), "dz-da-contexto", doContexto,
                           [](gpointer dados) { delete static_cast<DaContexto*>(dados); });
    webkit_web_context_set_automation_allowed(contexto, TRUE);
    g_signal_connect(contexto, "automation-started", G_CALLBACK(automacaoIniciada), doContexto);
  }
  return contexto;
}

GtkWidget* criarVisaoWeb(WebKitWebContext* contexto, Plataforma& plataforma, bool controladaPorAutomacao) {
  GtkWidget* visao = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                             "is-controlled-by-automation", controladaPorAutomacao, nullptr));
  configurarVisao(WEBKIT_WEB_VIEW(visao), plataforma);
  ligarMenuDeContexto(WEBKIT_WEB_VIEW(visao));
  seguirZoom(contexto, WEBKIT_WEB_VIEW(visao));
  ligarPonteDeMensagens(WEBKIT_WEB_VIEW(visao));
  avisarVoltaDaRede(WEBKIT_WEB_VIEW(visao));
  return visao;
}

void definirZoom(WebKitWebContext* contexto, int porcento) {
  auto& zoom = zoomDe(contexto);
  zoom.nivel = porcento / 100.0;
  for (WebKitWebView* visao : zoom.visoes) webkit_web_view_set_zoom_level(visao, zoom.nivel);
}

}  // namespace dz::shell
