#include "shell/linux/tema.hpp"

#include <gtk/gtk.h>

namespace dz::shell {

namespace {

constexpr guint32 preferirClaro = 2;

// The desktop's choice through the settings portal: 0 no preference, 1 dark, 2 light. No portal counts as 0.
guint32 esquemaDeCoresDoDesktop() {
  GDBusConnection* sessao = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!sessao) return 0;
  GVariant* resposta = g_dbus_connection_call_sync(
      sessao, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  g_object_unref(sessao);
  if (!resposta) return 0;
  GVariant* externo = nullptr;
  g_variant_get(resposta, "(v)", &externo);
  // Older portals wrap the value in one more variant.
  GVariant* valor =
      g_variant_is_of_type(externo, G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(externo) : g_variant_ref(externo);
  const guint32 esquema = g_variant_is_of_type(valor, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(valor) : 0;
  g_variant_unref(valor);
  g_variant_unref(externo);
  g_variant_unref(resposta);
  return esquema;
}

}  // namespace

void seguirTemaDoSistema() {
  GtkSettings* ajustes = gtk_settings_get_default();
  if (!ajustes) return;
  g_object_set(ajustes, "gtk-application-prefer-dark-theme", esquemaDeCoresDoDesktop() != preferirClaro, nullptr);
}

}  // namespace dz::shell
