/*
 * Puts the app's icon and its menu on the session bus as a StatusNotifierItem and a dbusmenu
 * object, both served by one Bandeja through the same call table. The constructor connects and
 * publicar exports the objects, takes a bus name and waits for the watcher, with which
 * registrarNoObservador then registers the item. Hosts read state through propriedade and send
 * clicks through chamarMetodo, which runs the actions given at construction. Changes to visibility
 * or tooltip are stored first and then announced by a signal. Without a session bus nothing is
 * exported and the signals are dropped.
 */
#include "shell/linux/bandeja.hpp"

#include <unistd.h>

#include "base/configuracoes.hpp"

namespace dz::shell {

namespace {

constexpr const char* caminhoDoItem = "/StatusNotifierItem";
constexpr const char* caminhoDoMenu = "/MenuBar";
constexpr const char* interfaceDoItem = "org.kde.StatusNotifierItem";
constexpr const char* interfaceDoMenu = "com.canonical.dbusmenu";
constexpr const char* observador = "org.kde.StatusNotifierWatcher";

// These ids travel over the bus: GetLayout hands them out and Event brings them back, so the
// layout and the click handling must agree on them. The root has to be 0, the id dbusmenu reserves
// for it.
enum IdDoMenu : gint32 { raiz = 0, abrir = 1, separador = 2, sair = 3 };

// GDBus checks incoming arguments against this text before calling the handler, so a signature
// changed here must change in chamarMetodo or propriedade as well.
constexpr const char* descricaoDoItem = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The handlers unpack arguments with format strings that match these signatures, and their replies
// must have the declared out types.
constexpr const char* descricaoDoMenu = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// Answers a floating a{sv}, which the caller must consume or sink. An id outside the menu gives an
// empty dictionary, not null, so replies built from it keep their type.
GVariant* propriedadesDoItemDoMenu(gint32 id) {
  GVariantBuilder propriedades;
  g_variant_builder_init(&propriedades, G_VARIANT_TYPE_VARDICT);
  switch (id) {
    case raiz:
      // Tells the host that the root has children to show.
      g_variant_builder_add(&propriedades, "{sv}", "children-display", g_variant_new_string("submenu"));
      break;
    case abrir:
      g_variant_builder_add(&propriedades, "{sv}", "label", g_variant_new_string("Abrir Dovuro Zezirezov"));
      break;
    case separador:
      g_variant_builder_add(&propriedades, "{sv}", "type", g_variant_new_string("separator"));
      break;
    case sair:
      g_variant_builder_add(&propriedades, "{sv}", "label", g_variant_new_string("Sair"));
      break;
    default:
      break;
  }
  return g_variant_builder_end(&propriedades);
}

// An entry without children: the third field is an empty array of variants. Both "@" values are
// floating and are taken over by the new tuple.
GVariant* itemDoMenu(gint32 id) {
  return g_variant_new("(i@a{sv}@av)", id, propriedadesDoItemDoMenu(id),
                       g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
}

// GDBus wants plain functions, so these two recover the Bandeja passed as user data at
// registration and forward to it.
void chamarMetodo(GDBusConnection*, const gchar*, const gchar* objeto, const gchar* interface, const gchar* metodo,
                  GVariant* parametros, GDBusMethodInvocation* invocacao, gpointer dados) {
  static_cast<Bandeja*>(dados)->chamarMetodo(objeto, interface, metodo, parametros, invocacao);
}

GVariant* lerPropriedade(GDBusConnection*, const gchar*, const gchar* objeto, const gchar*, const gchar* nome, GError**,
                         gpointer dados) {
  return static_cast<Bandeja*>(dados)->propriedade(objeto, nome);
}

// No setter is needed, since both descriptions declare their properties as read only.
const GDBusInterfaceVTable tabelaDeChamadas{chamarMetodo, lerPropriedade, nullptr, {}};

}  // namespace

GVariant* respostaDePropriedadeDoMenu(gint32 id, const char* nome) {
  // Sinking turns the floating dictionary into an owned reference, so the unref below really frees
  // it.
  GVariant* propriedades = g_variant_ref_sink(propriedadesDoItemDoMenu(id));
  // The looked-up value is a full reference; "(v)" takes one of its own, so this one is dropped here.
  GVariant* valor = g_variant_lookup_value(propriedades, nome, nullptr);
  g_variant_unref(propriedades);
  // The method declares one variant as its result, so a missing property is answered with a string
  // variant instead of a null value.
  if (!valor) return g_variant_new("(v)", g_variant_new_string(""));
  GVariant* resposta = g_variant_new("(v)", valor);
  g_variant_unref(valor);
  return resposta;
}

Bandeja::Bandeja(AcoesDaBandeja acoes, std::vector<std::tuple<int, int, std::string>> icone)
    : acoes_(std::move(acoes)), icone_(std::move(icone)), dica_(configuracoes::nomeDoProduto) {
  // The process id keeps two running instances apart: process 4321 asks for
  // org.kde.StatusNotifierItem-4321-1.
  nomeNoBarramento_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  cancelar_ = g_cancellable_new();
  GError* erro = nullptr;
  // Blocks until the bus answers. The reference it returns is kept by publicar and released in the
  // destructor.
  GDBusConnection* conexao = g_bus_get_sync(G_BUS_TYPE_SESSION, cancelar_, &erro);
  if (!conexao) {
    // No session bus: no tray. The window's close then minimises instead of hiding.
    g_clear_error(&erro);
    return;
  }
  publicar(conexao);
}

Bandeja::~Bandeja() {
  // Cancelled first: a registration call still under way then ends with the cancelled error, which
  // its callback checks before touching this object.
  g_cancellable_cancel(cancelar_);
  // Everything that would call back into this object is withdrawn before the connection is
  // released. Without a connection the ids are unset and the list is empty, so these steps do
  // nothing.
  if (observacao_) g_bus_unwatch_name(observacao_);
  if (dono_) g_bus_unown_name(dono_);
  for (guint objeto : objetos_) g_dbus_connection_unregister_object(conexao_, objeto);
  if (conexao_) g_object_unref(conexao_);
  g_object_unref(cancelar_);
}

void Bandeja::publicar(GDBusConnection* conexao) {
  conexao_ = conexao;
  // Both objects are exported before the name is requested and the watcher contacted, so a host
  // that reads the item at once finds it and its menu.
  for (auto [caminho, descricao] :
       {std::pair{caminhoDoItem, descricaoDoItem}, std::pair{caminhoDoMenu, descricaoDoMenu}}) {
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(descricao, nullptr);
    // Each description holds exactly one interface, hence index 0. The registration keeps its own
    // reference to it, so the node can be released right after.
    const guint id = g_dbus_connection_register_object(conexao_, caminho, no->interfaces[0], &tabelaDeChamadas, this,
                                                       nullptr, nullptr);
    // Zero means the registration failed; only valid ids are kept for the destructor to
    // unregister.
    if (id) objetos_.push_back(id);
    g_dbus_node_info_unref(no);
  }
  dono_ = g_bus_own_name_on_connection(conexao_, nomeNoBarramento_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                       nullptr, nullptr, nullptr);
  // The first callback runs when the watcher is already there and again whenever it comes back, so
  // the item registers anew after a desktop panel restarts. The second one clears registrada_
  // while there is no watcher.
  observacao_ = g_bus_watch_name_on_connection(
      conexao_, observador, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer dados) {
        static_cast<Bandeja*>(dados)->registrarNoObservador();
      },
      [](GDBusConnection*, const gchar*, gpointer dados) { static_cast<Bandeja*>(dados)->registrada_ = false; }, this,
      nullptr);
}

// Asynchronous, so a slow watcher does not hold up the main loop; registrada_ turns true only when
// the reply arrives.
void Bandeja::registrarNoObservador() {
  g_dbus_connection_call(
      conexao_, observador, "/StatusNotifierWatcher", observador, "RegisterStatusNotifierItem",
      g_variant_new("(s)", nomeNoBarramento_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancelar_,
      [](GObject* origem, GAsyncResult* resultado, gpointer dados) {
        GError* erro = nullptr;
        GVariant* resposta = g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), resultado, &erro);
        // Must come before any use of dados: after a cancel the Bandeja it points to may already
        // be destroyed.
        if (g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(erro);
          return;  // the tray is gone with the app
        }
        // Any other failure leaves a null reply and so counts as not registered.
        static_cast<Bandeja*>(dados)->registrada_ = resposta != nullptr;
        if (resposta) g_variant_unref(resposta);
        g_clear_error(&erro);
      },
      this);
}

// Takes over a floating parametros on both paths, so callers can pass a fresh g_variant_new and
// forget it.
void Bandeja::emitir(const char* objeto, const char* interface, const char* sinal, GVariant* parametros) {
  if (!conexao_) {
    // With no signal to consume it, the floating value is sunk and released here to avoid a leak.
    if (parametros) g_variant_unref(g_variant_ref_sink(parametros));
    return;
  }
  // A null destination broadcasts the signal to whoever listens.
  g_dbus_connection_emit_signal(conexao_, nullptr, objeto, interface, sinal, parametros, nullptr);
}

// Hiding does not unexport anything: the item stays registered and its status becomes "Passive",
// which asks the host not to show it. A repeated value sends no signal.
void Bandeja::definirVisivel(bool visivel) {
  if (visivel == visivel_) return;
  visivel_ = visivel;
  emitir(caminhoDoItem, interfaceDoItem, "NewStatus", g_variant_new("(s)", visivel ? "Active" : "Passive"));
}

void Bandeja::definirDica(const std::string& dica) {
  if (dica == dica_) return;
  // Stored before the signal, which carries no text: the host answers it by reading ToolTip again,
  // and that is built from dica_.
  dica_ = dica;
  emitir(caminhoDoItem, interfaceDoItem, "NewToolTip", nullptr);
}

// Builds the whole tree, the root with its entries in the order they are drawn. Each child is
// wrapped in a variant, as the "av" field demands.
GVariant* Bandeja::layoutDoMenu() const {
  GVariantBuilder filhos;
  g_variant_builder_init(&filhos, G_VARIANT_TYPE("av"));
  for (gint32 id : {abrir, separador, sair}) g_variant_builder_add(&filhos, "v", itemDoMenu(id));
  return g_variant_new("(i@a{sv}@av)", static_cast<gint32>(raiz), propriedadesDoItemDoMenu(raiz),
                       g_variant_builder_end(&filhos));
}

// Serves both objects, told apart by interface name. Each path finishes the invocation exactly
// once, since a second reply would be invalid and none would leave the caller waiting until its
// timeout.
void Bandeja::chamarMetodo(const gchar*, const gchar* interface, const gchar* metodo, GVariant* parametros,
                           GDBusMethodInvocation* invocacao) {
  const std::string_view nome = metodo;
  if (std::string_view(interface) == interfaceDoItem) {
    // Replies before acting, so the host does not wait for the window. An empty reply fits because
    // no method of the item returns a value. ContextMenu and Scroll get only this reply.
    g_dbus_method_invocation_return_value(invocacao, nullptr);
    if (nome == "Activate" || nome == "SecondaryActivate") acoes_.abrir();
    return;
  }
  if (nome == "GetLayout") {
    gint32 pai = 0;
    g_variant_get_child(parametros, 0, "i", &pai);
    // The root gives the full tree whatever depth was asked; another id gives that entry alone,
    // without children. The revision sent below stays 1 because the entries are fixed.
    GVariant* layout = pai == raiz ? layoutDoMenu() : itemDoMenu(pai);
    return g_dbus_method_invocation_return_value(invocacao, g_variant_new("(u@(ia{sv}av))", 1u, layout));
  }
  if (nome == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get_child(parametros, 0, "ai", &ids);
    GVariantBuilder lista;
    g_variant_builder_init(&lista, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    // The loop form unpacks each id in place; an empty request yields an empty list.
    while (g_variant_iter_loop(ids, "i", &id))
      g_variant_builder_add(&lista, "(i@a{sv})", id, propriedadesDoItemDoMenu(id));
    g_variant_iter_free(ids);
    return g_dbus_method_invocation_return_value(invocacao, g_variant_new("(a(ia{sv}))", &lista));
  }
  if (nome == "GetProperty") {
    gint32 id = 0;
    const gchar* chave = nullptr;
    // "&s" borrows the text from parametros, so no free is needed, but the key must be used while
    // the call's arguments are alive.
    g_variant_get(parametros, "(i&s)", &id, &chave);
    return g_dbus_method_invocation_return_value(invocacao, respostaDePropriedadeDoMenu(id, chave));
  }
  if (nome == "Event" || nome == "EventGroup") {
    // Single and grouped events are gathered into one list, with the type copied out of the
    // message, so the reply goes first and one loop handles both forms.
    std::vector<std::pair<gint32, std::string>> eventos;
    if (nome == "Event") {
      gint32 id = 0;
      const gchar* tipo = nullptr;
      // The null pointers skip the event's data and timestamp, which are not used.
      g_variant_get(parametros, "(i&svu)", &id, &tipo, nullptr, nullptr);
      eventos.emplace_back(id, tipo);
      g_dbus_method_invocation_return_value(invocacao, nullptr);
    } else {
      GVariantIter* lista = nullptr;
      g_variant_get(parametros, "(a(isvu))", &lista);
      gint32 id = 0;
      const gchar* tipo = nullptr;
      while (g_variant_iter_loop(lista, "(i&svu)", &id, &tipo, nullptr, nullptr)) eventos.emplace_back(id, tipo);
      g_variant_iter_free(lista);
      // A null builder stands for an empty array, so no id is reported as failed.
      g_dbus_method_invocation_return_value(invocacao, g_variant_new("(ai)", nullptr));
    }
    for (const auto& [id, tipo] : eventos) {
      // Hosts also report hovering and opening; only clicks act. A group of (1, "hovered") and (3,
      // "clicked") therefore runs just acoes_.sair.
      if (tipo != "clicked") continue;
      if (id == abrir) acoes_.abrir();
      if (id == sair) acoes_.sair();
    }
    return;
  }
  // The entries do not change before being shown, so the host need not fetch the layout again.
  if (nome == "AboutToShow") return g_dbus_method_invocation_return_value(invocacao, g_variant_new("(b)", FALSE));
  if (nome == "AboutToShowGroup")
    return g_dbus_method_invocation_return_value(invocacao, g_variant_new("(aiai)", nullptr, nullptr));
  g_dbus_method_invocation_return_dbus_error(invocacao, "org.freedesktop.DBus.Error.UnknownMethod", metodo);
}

// Answers a new value for GDBus to take over, or null for an unknown name. Any path other than the
// menu's is treated as the item.
GVariant* Bandeja::propriedade(const gchar* objeto, const gchar* nome) {
  const std::string_view chave = nome;
  if (std::string_view(objeto) == caminhoDoMenu) {
    if (chave == "Version") return g_variant_new_uint32(3);
    if (chave == "TextDirection") return g_variant_new_string("ltr");
    if (chave == "Status") return g_variant_new_string("normal");
    if (chave == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }
  const std::string titulo(configuracoes::nomeDoProduto);
  if (chave == "Category") return g_variant_new_string("ApplicationStatus");
  if (chave == "Id") return g_variant_new_string("principal");
  if (chave == "Title") return g_variant_new_string(titulo.c_str());
  // Uses the same two words as the NewStatus signal, so a host that reads late sees what the
  // signal said.
  if (chave == "Status") return g_variant_new_string(visivel_ ? "Active" : "Passive");
  if (chave == "WindowId") return g_variant_new_int32(0);
  if (chave == "IconName" || chave == "OverlayIconName" || chave == "AttentionIconName")
    return g_variant_new_string("");
  // False lets a primary click arrive as Activate instead of opening the menu.
  if (chave == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (chave == "Menu") return g_variant_new_object_path(caminhoDoMenu);
  // Shared by IconPixmap and ToolTip, the two properties that carry the picture. Each exit below
  // must end or clear this builder, or its contents leak.
  GVariantBuilder imagens;
  g_variant_builder_init(&imagens, G_VARIANT_TYPE("a(iiay)"));
  // Each entry is width, height and the pixels at four bytes each, so the 32 by 32 picture carries
  // 4096 bytes. The bytes are copied into the value, and an empty icone_ gives a valid empty
  // array.
  for (const auto& [largura, altura, bytes] : icone_)
    g_variant_builder_add(&imagens, "(ii@ay)", largura, altura,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1));
  if (chave == "IconPixmap") return g_variant_builder_end(&imagens);
  if (chave == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", g_variant_builder_end(&imagens), dica_.c_str(), "");
  g_variant_builder_clear(&imagens);
  return nullptr;
}

}  // namespace dz::shell
