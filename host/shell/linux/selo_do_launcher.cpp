/*
 * Emits one LauncherEntry Update signal on the session bus per call, keeping no state between
 * calls and returning quietly when there is no session bus.
 */
#include "shell/linux/selo_do_launcher.hpp"

#include <gio/gio.h>

#include <string>

#include "base/configuracoes.hpp"

namespace dz::shell {

void mostrarContagemNoLauncher(std::int64_t total) {
  GDBusConnection* sessao = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!sessao) return;
  // Docks match the count to the app by its desktop file.
  const std::string app = "application://" + std::string(configuracoes::identificador) + ".desktop";
  GVariantBuilder propriedades;
  g_variant_builder_init(&propriedades, G_VARIANT_TYPE_VARDICT);
  // A total of 5 goes out as count 5, visible; -3 goes out as count 0, hidden, so a negative
  // number never reaches a dock.
  g_variant_builder_add(&propriedades, "{sv}", "count", g_variant_new_int64(total > 0 ? total : 0));
  g_variant_builder_add(&propriedades, "{sv}", "count-visible", g_variant_new_boolean(total > 0));
  g_dbus_connection_emit_signal(sessao, nullptr, "/br/com/dovuro/Zezirezov", "com.canonical.Unity.LauncherEntry",
                                "Update", g_variant_new("(sa{sv})", app.c_str(), &propriedades), nullptr);
  g_object_unref(sessao);
}

}  // namespace dz::shell
