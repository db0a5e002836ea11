// A stand-in for the desktop's settings portal on the test's session bus: it answers the colour scheme given on
// its command line (0 no preference, 1 dark, 2 light) and prints "pronto" once it owns its name.
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

static const char* interfaceXml =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "</interface></node>";

static guint32 esquema = 0;

static void chamada(GDBusConnection*, const char*, const char*, const char*, const char* metodo, GVariant* args,
                    GDBusMethodInvocation* invocacao, gpointer) {
  const char* espaco = NULL;
  const char* chave = NULL;
  g_variant_get(args, "(&s&s)", &espaco, &chave);
  if (g_strcmp0(metodo, "Read") == 0 && g_strcmp0(espaco, "org.freedesktop.appearance") == 0 &&
      g_strcmp0(chave, "color-scheme") == 0) {
    // Portals answer the value wrapped in one more variant.
    g_dbus_method_invocation_return_value(invocacao,
                                          g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(esquema))));
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocacao, "org.freedesktop.portal.Error.NotFound", "sem essa chave");
}

static void nomeObtido(GDBusConnection*, const char*, gpointer) {
  printf("pronto\n");
  fflush(stdout);
}

static void barramento(GDBusConnection* conexao, const char*, gpointer) {
  static const GDBusInterfaceVTable tabela = {chamada, NULL, NULL, {0}};
  GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(interfaceXml, NULL);
  g_dbus_connection_register_object(conexao, "/org/freedesktop/portal/desktop", no->interfaces[0], &tabela, NULL,
                                    NULL, NULL);
}

static void nomePerdido(GDBusConnection*, const char*, gpointer) { exit(1); }

int main(int argc, char** argv) {
  esquema = argc > 1 ? (guint32)atoi(argv[1]) : 0;
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, barramento,
                 nomeObtido, nomePerdido, NULL, NULL);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
