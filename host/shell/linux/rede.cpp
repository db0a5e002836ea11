#include "shell/linux/rede.hpp"

#include <gio/gio.h>

namespace dz::shell {

namespace {

// The view remembers the last state it saw, so the repeated "available" signals GLib sends for one change (one per
// route it learns) fire the event once.
constexpr const char* chaveDoEstado = "dz-rede-disponivel";

void aoMudarARede(GNetworkMonitor*, gboolean disponivel, gpointer dados) {
  auto* visao = WEBKIT_WEB_VIEW(dados);
  const bool antes = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(visao), chaveDoEstado)) != 0;
  g_object_set_data(G_OBJECT(visao), chaveDoEstado, GINT_TO_POINTER(disponivel ? 1 : 0));
  if (!disponivel || antes) return;
  constexpr const char* script = "window.dispatchEvent(new Event('online'));";
  webkit_web_view_evaluate_javascript(visao, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void avisarVoltaDaRede(WebKitWebView* visao) {
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  g_object_set_data(G_OBJECT(visao), chaveDoEstado,
                    GINT_TO_POINTER(g_network_monitor_get_network_available(monitor) ? 1 : 0));
  // Tied to the view: the handler goes away with it.
  g_signal_connect_object(monitor, "network-changed", G_CALLBACK(aoMudarARede), visao, G_CONNECT_DEFAULT);
}

}  // namespace dz::shell
