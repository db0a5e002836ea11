/*
 * Shows notifications through the desktop's D-Bus service and turns its signals into the callbacks
 * each notification carries. mostrar connects on first use, files the notification in mostradas_
 * under an id of its own and sends it; aoResponder later adds the server's id, by which aoSinal
 * recognises clicks and closings. An entry leaves the map either through terminar, which runs the
 * matching callback, or through retirar, which runs none.
 */
#include "shell/linux/notificacoes_freedesktop.hpp"

#include <memory>
#include <utility>

#include "base/configuracoes.hpp"

namespace dz::shell {

namespace {

// Serves both as the bus name and as the interface name in the calls below.
constexpr const char* servico = "org.freedesktop.Notifications";
constexpr const char* caminho = "/org/freedesktop/Notifications";
// How long a notification stays is the desktop's choice, as for every other program's.
constexpr gint32 prazoDoServidor = -1;

// Travels with one Notify call and is freed by aoResponder. dono is a bare pointer, usable only
// while the call was not cancelled.
struct Pedido {
  NotificacoesFreedesktop* dono;
  IdDeNotificacao id;
};

// Builds the image-data structure: width, height, row stride, alpha, bits per sample, channels,
// pixels. g_bytes_new copies the pixels, so the result does not depend on the pixbuf. For 64 by 64
// RGBA at 256 bytes a row that is 16384 bytes.
GVariant* imagem(GdkPixbuf* icone) {
  const auto tamanho = static_cast<gsize>(gdk_pixbuf_get_byte_length(icone));
  GBytes* bytes = g_bytes_new(gdk_pixbuf_read_pixels(icone), tamanho);
  GVariant* pixels = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(icone), gdk_pixbuf_get_height(icone),
                       gdk_pixbuf_get_rowstride(icone), gdk_pixbuf_get_has_alpha(icone),
                       gdk_pixbuf_get_bits_per_sample(icone), gdk_pixbuf_get_n_channels(icone), pixels);
}

}  // namespace

// Servers may read the body as markup, so special characters are escaped and show as typed. The
// length is passed along, so the view needs no terminating zero.
std::string corpoSemMarcacao(std::string_view texto) {
  gchar* escapado = g_markup_escape_text(texto.data(), static_cast<gssize>(texto.size()));
  std::string corpo(escapado);
  g_free(escapado);
  return corpo;
}

NotificacoesFreedesktop::NotificacoesFreedesktop(GdkPixbuf* icone) {
  // Keeps a scaled copy of its own, not the caller's pixbuf; a picture that is not square is
  // stretched to fit.
  if (icone) icone_ = gdk_pixbuf_scale_simple(icone, 64, 64, GDK_INTERP_BILINEAR);
}

NotificacoesFreedesktop::~NotificacoesFreedesktop() {
  if (cancelar_) {
    // Pending Notify calls still complete later, from the main loop, but with the cancelled error,
    // on which aoResponder leaves the destroyed object alone.
    g_cancellable_cancel(cancelar_);
    g_object_unref(cancelar_);
  }
  if (sessao_) {
    // The subscription holds a bare this, so it has to end before the object does.
    if (assinatura_) g_dbus_connection_signal_unsubscribe(sessao_, assinatura_);
    g_object_unref(sessao_);
  }
  if (icone_) g_object_unref(icone_);
}

// Tries the bus once. After a failure sessao_ stays null, and each later mostrar returns 0 without
// trying again.
void NotificacoesFreedesktop::ligar() {
  if (tentouLigar_) return;
  tentouLigar_ = true;
  sessao_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!sessao_) return;
  cancelar_ = g_cancellable_new();
  // The bus delivers the service's signals only; the ids tell ours from other programs' notifications.
  assinatura_ = g_dbus_connection_signal_subscribe(sessao_, servico, servico, nullptr, caminho, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, aoSinal, this, nullptr);
}

IdDeNotificacao NotificacoesFreedesktop::mostrar(Notificacao notificacao) {
  ligar();
  if (!sessao_) return 0;
  const std::string id(configuracoes::identificador);
  GVariantBuilder acoes;
  g_variant_builder_init(&acoes, G_VARIANT_TYPE_STRING_ARRAY);
  // "default" is the click on the notification itself; the label shows where a server draws it as a button.
  g_variant_builder_add(&acoes, "s", "default");
  // The array alternates key and label, so this has to follow its key directly.
  g_variant_builder_add(&acoes, "s", "Abrir");
  GVariantBuilder dicas;
  g_variant_builder_init(&dicas, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&dicas, "{sv}", "desktop-entry", g_variant_new_string(id.c_str()));
  g_variant_builder_add(&dicas, "{sv}", "category", g_variant_new_string("im.received"));
  if (icone_) g_variant_builder_add(&dicas, "{sv}", "image-data", imagem(icone_));
  const std::string corpo = corpoSemMarcacao(notificacao.corpo);
  // The 0u asks for a new notification instead of replacing one. Only the body is escaped, since
  // the title is plain text to the service. This call also consumes both builders.
  GVariant* parametros =
      g_variant_new("(susssasa{sv}i)", std::string(configuracoes::nomeDoProduto).c_str(), 0u, id.c_str(),
                    notificacao.titulo.c_str(), corpo.c_str(), &acoes, &dicas, prazoDoServidor);
  const IdDeNotificacao nosso = proxima_++;
  // Moves the notification away, so it must come after the title and body were read above. The 0
  // marks an entry the server has not answered yet.
  mostradas_.emplace(nosso, Mostrada{std::move(notificacao), 0});
  g_dbus_connection_call(sessao_, servico, caminho, servico, "Notify", parametros, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancelar_, aoResponder, new Pedido{this, nosso});
  return nosso;
}

void NotificacoesFreedesktop::aoResponder(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  std::unique_ptr<Pedido> pedido(static_cast<Pedido*>(dados));
  GError* erro = nullptr;
  GVariant* resposta = g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), resultado, &erro);
  if (!resposta) {
    const bool cancelado = g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(erro);
    // Cancelled: the notifier is gone. Otherwise no service showed it, so for the page it is gone already.
    if (!cancelado) pedido->dono->terminar(pedido->id, false);
    return;
  }
  guint32 noServidor = 0;
  g_variant_get(resposta, "(u)", &noServidor);
  g_variant_unref(resposta);
  auto& mostradas = pedido->dono->mostradas_;
  const auto item = mostradas.find(pedido->id);
  if (item == mostradas.end()) {
    // Taken back while the service was still answering.
    pedido->dono->fecharNoServidor(noServidor);
    return;
  }
  // From here on, signals carrying the server's id can be matched to this entry.
  item->second.noServidor = noServidor;
}

void NotificacoesFreedesktop::aoSinal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* sinal,
                                      GVariant* parametros, gpointer dados) {
  auto* dono = static_cast<NotificacoesFreedesktop*>(dados);
  const std::string nome = sinal;
  if (nome == "ActivationToken" && g_variant_is_of_type(parametros, G_VARIANT_TYPE("(us)"))) {
    // Sent just before the click it belongs to.
    guint32 noServidor = 0;
    const gchar* token = nullptr;
    g_variant_get(parametros, "(u&s)", &noServidor, &token);
    // Kept with the entry until the click arrives, when terminar hands it to aoClicar.
    if (const auto id = dono->nossa(noServidor)) dono->mostradas_.at(id).tokenDeAtivacao = token;
  } else if (nome == "ActionInvoked" && g_variant_is_of_type(parametros, G_VARIANT_TYPE("(us)"))) {
    guint32 noServidor = 0;
    const gchar* acao = nullptr;
    g_variant_get(parametros, "(u&s)", &noServidor, &acao);
    const auto id = dono->nossa(noServidor);
    if (id == 0 || std::string(acao) != "default") return;
    // A click does not always close the notification on the server's side.
    dono->fecharNoServidor(noServidor);
    // Removes the entry, so the NotificationClosed that follows the request above matches nothing
    // and aoSumir does not run after aoClicar.
    dono->terminar(id, true);
  } else if (nome == "NotificationClosed" && g_variant_is_of_type(parametros, G_VARIANT_TYPE("(uu)"))) {
    guint32 noServidor = 0;
    guint32 razao = 0;
    g_variant_get(parametros, "(uu)", &noServidor, &razao);
    if (const auto id = dono->nossa(noServidor)) dono->terminar(id, false);
  }
}

IdDeNotificacao NotificacoesFreedesktop::nossa(std::uint32_t noServidor) const {
  // Entries still waiting for an answer hold 0, so without this test a search for 0 would return
  // one of them.
  if (noServidor == 0) return 0;
  for (const auto& [id, mostrada] : mostradas_)
    if (mostrada.noServidor == noServidor) return id;
  return 0;
}

void NotificacoesFreedesktop::terminar(IdDeNotificacao id, bool clicada) {
  const auto item = mostradas_.find(id);
  if (item == mostradas_.end()) return;
  Mostrada mostrada = std::move(item->second);
  // Erased before the callback runs, so the callback can show or withdraw notifications without
  // disturbing this entry. A second call for the same id finds nothing, which limits each
  // notification to one callback.
  mostradas_.erase(item);
  if (clicada && mostrada.notificacao.aoClicar) mostrada.notificacao.aoClicar(mostrada.tokenDeAtivacao);
  if (!clicada && mostrada.notificacao.aoSumir) mostrada.notificacao.aoSumir();
}

void NotificacoesFreedesktop::retirar(IdDeNotificacao id) {
  const auto item = mostradas_.find(id);
  if (item == mostradas_.end()) return;
  const std::uint32_t noServidor = item->second.noServidor;
  mostradas_.erase(item);
  // Not answered yet: the answer finds it gone and closes it then.
  if (noServidor != 0) fecharNoServidor(noServidor);
}

// Sent without waiting for a reply and without cancelar_, so destroying the notifier does not
// cancel a close already requested.
void NotificacoesFreedesktop::fecharNoServidor(std::uint32_t noServidor) {
  if (!sessao_) return;
  g_dbus_connection_call(sessao_, servico, caminho, servico, "CloseNotification", g_variant_new("(u)", noServidor),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace dz::shell
