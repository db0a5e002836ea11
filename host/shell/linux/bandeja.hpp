#pragma once
// The tray icon as a StatusNotifierItem with a com.canonical.dbusmenu menu, spoken directly over D-Bus so that a
// primary click (Activate) and the tooltip reach the desktop as they are. Main loop thread only.
#include <gio/gio.h>
#include <glib.h>

#include <functional>
#include <string>
#include <vector>

namespace dz::shell {

struct AcoesDaBandeja {
  std::function<void()> abrir;  // primary click and "Abrir Dovuro Zezirezov"
  std::function<void()> sair;   // "Sair"
};

/// The menu's answer to GetProperty(`id`, `nome`), as a floating "(v)": the property, or an empty text for one the
/// item does not have.
GVariant* respostaDePropriedadeDoMenu(gint32 id, const char* nome);

class Bandeja {
 public:
  /// Publishes the item on the session bus and registers it with the desktop's watcher whenever one appears.
  /// `icone` is the picture as (width, height, ARGB32 bytes in network order) at one or more sizes.
  Bandeja(AcoesDaBandeja acoes, std::vector<std::tuple<int, int, std::string>> icone);
  ~Bandeja();
  Bandeja(const Bandeja&) = delete;
  Bandeja& operator=(const Bandeja&) = delete;

  void definirVisivel(bool visivel);
  void definirDica(const std::string& dica);
  /// True while a tray host has taken the item, so hiding the window leaves the user a way back.
  bool conectada() const { return registrada_; }

  // Entry points of the D-Bus vtables.
  void chamarMetodo(const gchar* objeto, const gchar* interface, const gchar* metodo, GVariant* parametros,
                    GDBusMethodInvocation* invocacao);
  GVariant* propriedade(const gchar* objeto, const gchar* nome);

 private:
  void publicar(GDBusConnection* conexao);
  void registrarNoObservador();
  void emitir(const char* objeto, const char* interface, const char* sinal, GVariant* parametros);
  GVariant* layoutDoMenu() const;

  AcoesDaBandeja acoes_;
  std::vector<std::tuple<int, int, std::string>> icone_;
  std::string nomeNoBarramento_;
  std::string dica_;
  bool visivel_ = true;
  bool registrada_ = false;
  GDBusConnection* conexao_ = nullptr;
  guint dono_ = 0;
  guint observacao_ = 0;
  std::vector<guint> objetos_;
  GCancellable* cancelar_ = nullptr;
};

}  // namespace dz::shell
