// The desktop's notification server, stood in for by the desktop tests: owns org.freedesktop.Notifications on the
// session bus (and gives up at once if another program owns it), prints each Notify call as one JSON line
// "notify {...}" (app name, icon, summary, body, actions, the hints that are texts, the names of the others, and the
// wall-clock time in milliseconds), prints "fechada <id>" for each CloseNotification, and on its standard input takes
// "clicar <id>" (emits ActivationToken, then ActionInvoked with "default") and "dispensar <id>" (emits NotificationClosed, reason 2).
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

// Runs one GLib main loop that serves two sides: D-Bus calls arrive in chamar, and text commands
// on standard input arrive in ler_pedido. Both sides send their signals through emitir on the one
// connection held in sessao, so main must set that before either can run. The table below is what
// GDBus checks incoming calls against, so chamar gets only the methods listed here, with arguments
// of these types. A change to a signature here needs the same change in the matching g_variant_get
// or g_variant_new format.
static const char *descricao =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "<signal name='ActivationToken'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

static GDBusConnection *sessao;
// Starts at 1 because 0 in a Notify call means "replace nothing".
static guint32 proximo = 1;

static void texto_json(GString *saida, const char *texto) {
  g_string_append_c(saida, '"');
  for (const unsigned char *c = (const unsigned char *)texto; *c; c++) {
    if (*c == '"' || *c == '\\') g_string_append_printf(saida, "\\%c", *c);
    else if (*c < 0x20) g_string_append_printf(saida, "\\u%04x", *c);
    else g_string_append_c(saida, (char)*c);
  }
  g_string_append_c(saida, '"');
}

// Takes over the floating parametros. The NULL destination broadcasts the signal to every
// listener, and the flush waits until it has been written out.
static void emitir(const char *sinal, GVariant *parametros) {
  g_dbus_connection_emit_signal(sessao, NULL, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", sinal,
                                parametros, NULL);
  g_dbus_connection_flush_sync(sessao, NULL, NULL);
}

static void notify(GVariant *p, GDBusMethodInvocation *invocacao) {
  const char *app, *icone, *titulo, *corpo;
  guint32 substitui;
  gint32 prazo;
  GVariantIter *acoes, *dicas;
  // The "&s" texts point into p and must not be freed; the two iterators are owned here and are
  // freed below.
  g_variant_get(p, "(&su&s&s&sasa{sv}i)", &app, &substitui, &icone, &titulo, &corpo, &acoes, &dicas, &prazo);
  // A replacement keeps its number and leaves the counter alone: with proximo at 4, a call
  // replacing 2 answers 2, and the next new one answers 4.
  const guint32 id = substitui != 0 ? substitui : proximo++;
  GString *linha = g_string_new("notify {\"id\":");
  g_string_append_printf(linha, "%u,\"em\":%.3f,\"prazo\":%d,\"app\":", id, g_get_real_time() / 1000.0, prazo);
  texto_json(linha, app);
  g_string_append(linha, ",\"icone\":");
  texto_json(linha, icone);
  g_string_append(linha, ",\"titulo\":");
  texto_json(linha, titulo);
  g_string_append(linha, ",\"corpo\":");
  texto_json(linha, corpo);
  g_string_append(linha, ",\"acoes\":[");
  const char *acao;
  for (gboolean primeira = TRUE; g_variant_iter_next(acoes, "&s", &acao); primeira = FALSE) {
    if (!primeira) g_string_append_c(linha, ',');
    texto_json(linha, acao);
  }
  g_string_append(linha, "],\"dicas\":{");
  const char *chave;
  GVariant *valor;
  for (gboolean primeira = TRUE; g_variant_iter_next(dicas, "{&sv}", &chave, &valor); primeira = FALSE) {
    if (!primeira) g_string_append_c(linha, ',');
    texto_json(linha, chave);
    g_string_append_c(linha, ':');
    // Hints of other types, such as numbers or image data, are reduced to true, so only their
    // presence can be tested.
    if (g_variant_is_of_type(valor, G_VARIANT_TYPE_STRING)) texto_json(linha, g_variant_get_string(valor, NULL));
    else g_string_append(linha, "true");
    // g_variant_iter_next hands out a new reference to the value on each pass, unlike the borrowed
    // key.
    g_variant_unref(valor);
  }
  g_string_append(linha, "}}");
  g_variant_iter_free(acoes);
  g_variant_iter_free(dicas);
  puts(linha->str);
  // Standard output into a pipe is block-buffered, so without the flush a reader would wait for
  // the line.
  fflush(stdout);
  g_string_free(linha, TRUE);
  g_dbus_method_invocation_return_value(invocacao, g_variant_new("(u)", id));
}

static void chamar(GDBusConnection *c, const gchar *remetente, const gchar *caminho, const gchar *interface,
                   const gchar *metodo, GVariant *p, GDBusMethodInvocation *invocacao, gpointer dados) {
  (void)c, (void)remetente, (void)caminho, (void)interface, (void)dados;
  if (strcmp(metodo, "Notify") == 0) {
    notify(p, invocacao);
  } else if (strcmp(metodo, "CloseNotification") == 0) {
    guint32 id;
    g_variant_get(p, "(u)", &id);
    printf("fechada %u\n", id);
    fflush(stdout);
    g_dbus_method_invocation_return_value(invocacao, NULL);
    // Reason 3 means closed by a CloseNotification call; the method's reply goes first.
    emitir("NotificationClosed", g_variant_new("(uu)", id, 3u));
  } else if (strcmp(metodo, "GetCapabilities") == 0) {
    const char *capacidades[] = {"actions", "body", "body-markup", NULL};
    g_dbus_method_invocation_return_value(invocacao, g_variant_new("(^as)", capacidades));
  } else {
    // Only GetServerInformation is left here: name, vendor, version and specification version.
    g_dbus_method_invocation_return_value(invocacao, g_variant_new("(ssss)", "dz-teste", "dovuro", "1", "1.2"));
  }
}

static gboolean ler_pedido(GIOChannel *canal, GIOCondition condicao, gpointer laco) {
  (void)condicao;
  gchar *linha = NULL;
  // End of input or a read error ends the whole program, so closing the pipe is enough to stop it.
  if (g_io_channel_read_line(canal, &linha, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(laco);
    return G_SOURCE_REMOVE;
  }
  guint32 id = 0;
  // Lines that match neither command are ignored.
  if (sscanf(linha, "clicar %u", &id) == 1) {
    // As a desktop does: the leave to focus a window first, then the click.
    emitir("ActivationToken", g_variant_new("(us)", id, "dz-teste-ativacao"));
    emitir("ActionInvoked", g_variant_new("(us)", id, "default"));
  }
  else if (sscanf(linha, "dispensar %u", &id) == 1) emitir("NotificationClosed", g_variant_new("(uu)", id, 2u));
  g_free(linha);
  return G_SOURCE_CONTINUE;
}

static void obtido(GDBusConnection *c, const gchar *nome, gpointer dados) {
  (void)c, (void)nome, (void)dados;
  puts("pronto");
  fflush(stdout);
}

static void perdido(GDBusConnection *c, const gchar *nome, gpointer laco) {
  (void)c;
  fprintf(stderr, "outro programa já tem o nome %s\n", nome);
  // main then returns 2, the same status as when standard input closes.
  g_main_loop_quit(laco);
}

int main(void) {
  sessao = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
  if (!sessao) return 1;
  GDBusNodeInfo *no = g_dbus_node_info_new_for_xml(descricao, NULL);
  const GDBusInterfaceVTable tabela = {chamar, NULL, NULL, {0}};
  // Registered before the name is requested, so a client that sees the name appear finds the
  // object already there.
  g_dbus_connection_register_object(sessao, "/org/freedesktop/Notifications", no->interfaces[0], &tabela, NULL, NULL,
                                    NULL);
  GMainLoop *laco = g_main_loop_new(NULL, FALSE);
  // Without DO_NOT_QUEUE the bus would put this program in line behind the present owner instead
  // of refusing it.
  g_bus_own_name_on_connection(sessao, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, obtido,
                               perdido, laco, NULL);
  GIOChannel *entrada = g_io_channel_unix_new(0);
  g_io_add_watch(entrada, G_IO_IN | G_IO_HUP, ler_pedido, laco);
  g_main_loop_run(laco);
  return 2;
}
