#pragma once
// Desktop notifications through the freedesktop Notifications service on the session bus, with the app's name,
// icon and desktop entry. Main loop thread only; the bus's answers and signals arrive there too.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/plataforma.hpp"

namespace dz::shell {

/// `texto` as a notification body: servers may read markup in bodies, and a body holds other people's words.
std::string corpoSemMarcacao(std::string_view texto);

class NotificacoesFreedesktop {
 public:
  /// `icone` (may be null; a reference is taken) is also sent as the picture, for a desktop that has no icon
  /// installed under the app's identifier.
  explicit NotificacoesFreedesktop(GdkPixbuf* icone);
  ~NotificacoesFreedesktop();
  NotificacoesFreedesktop(const NotificacoesFreedesktop&) = delete;
  NotificacoesFreedesktop& operator=(const NotificacoesFreedesktop&) = delete;

  IdDeNotificacao mostrar(Notificacao notificacao);
  void retirar(IdDeNotificacao id);

 private:
  struct Mostrada {
    Notificacao notificacao;
    std::uint32_t noServidor = 0;  // 0 until the service answers
    std::string tokenDeAtivacao;
  };
  static void aoResponder(GObject* origem, GAsyncResult* resultado, gpointer dados);
  static void aoSinal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* sinal,
                      GVariant* parametros, gpointer dados);
  void ligar();
  void fecharNoServidor(std::uint32_t noServidor);
  /// Ours among the notifications shown, by the service's id; 0 when it is none of ours.
  IdDeNotificacao nossa(std::uint32_t noServidor) const;
  /// Removes the entry before running its callback, so a callback that takes it back finds nothing.
  void terminar(IdDeNotificacao id, bool clicada);

  GdkPixbuf* icone_ = nullptr;
  GDBusConnection* sessao_ = nullptr;
  GCancellable* cancelar_ = nullptr;
  guint assinatura_ = 0;
  bool tentouLigar_ = false;
  IdDeNotificacao proxima_ = 1;
  std::map<IdDeNotificacao, Mostrada> mostradas_;
};

}  // namespace dz::shell
