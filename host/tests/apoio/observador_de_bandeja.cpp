// Test stand-in for the desktop's tray host: owns org.kde.StatusNotifierWatcher on the session bus and prints
// "registrado <service>" for each item that registers. Runs until killed.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// GDBus checks incoming calls against this description, so both methods reach chamar with exactly
// one string and only these three properties reach propriedade.
constexpr const char* descricao = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)xml";

// Registrations in order of arrival, repeats included; nothing removes an entry.
std::vector<std::string> itens;

void chamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo, GVariant* parametros,
            GDBusMethodInvocation* invocacao, gpointer) {
  const gchar* servico = nullptr;
  // "&s" borrows the string from parametros: it must not be freed, and the list keeps its own
  // copy.
  g_variant_get(parametros, "(&s)", &servico);
  if (std::string(metodo) == "RegisterStatusNotifierItem") {
    itens.emplace_back(servico);
    std::printf("registrado %s\n", servico);
    // Output to a pipe is buffered in blocks, so without the flush a reader would not see the line
    // while the process runs.
    std::fflush(stdout);
  }
  // Both methods get an empty reply; without one the caller would wait until its call times out.
  g_dbus_method_invocation_return_value(invocacao, nullptr);
}

GVariant* propriedade(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nome, GError**,
                      gpointer) {
  const std::string chave = nome;
  if (chave == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (chave == "ProtocolVersion") return g_variant_new_int32(0);
  // Only the item list is left here. The builder is given its type up front, so an empty list
  // still ends as a valid "as" value.
  GVariantBuilder lista;
  g_variant_builder_init(&lista, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& item : itens) g_variant_builder_add(&lista, "s", item.c_str());
  return g_variant_builder_end(&lista);
}

}  // namespace

int main() {
  GDBusConnection* sessao = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!sessao) return 1;
  GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(descricao, nullptr);
  const GDBusInterfaceVTable tabela{chamar, propriedade, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name appear
  // already finds the object behind it.
  g_dbus_connection_register_object(sessao, "/StatusNotifierWatcher", no->interfaces[0], &tabela, nullptr, nullptr,
                                    nullptr);
  GMainLoop* laco = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(
      sessao, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("pronto\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer laco) { g_main_loop_quit(static_cast<GMainLoop*>(laco)); }, laco,
      nullptr);
  g_main_loop_run(laco);
  return 1;
}
