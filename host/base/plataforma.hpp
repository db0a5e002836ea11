#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/resultado.hpp"
// What commands may ask of the desktop around them. The app implements it over its window; dovuro-ponte, which has
// no window, over its own main loop. Called on the main loop thread only.

namespace dz {

/// One choice of the open-file dialog's type list: its label and the extensions it shows (lower case, no dot).
struct FiltroDeArquivos {
  std::string nome;
  std::vector<std::string> extensoes;
};

/// The chosen paths (empty when the user cancelled), or why no dialog could be shown.
using ArquivosEscolhidos = std::function<void(Resultado<std::vector<std::string>>)>;

/// What the save dialog proposes: a file name already safe as one path component, the folder it opens in (none: the
/// system's choice) and at most one type filter.
struct PedidoDeDestino {
  std::string nome;
  std::optional<std::filesystem::path> pasta;
  std::optional<FiltroDeArquivos> filtro;
};

/// The chosen absolute path (none when the user cancelled), or why no dialog could be shown.
using DestinoEscolhido = std::function<void(Resultado<std::optional<std::string>>)>;

/// Whether the picture reached the clipboard, or why not.
using ImagemCopiada = std::function<void(Resultado<void>)>;

/// A desktop notification the page raised. Its texts are plain text, other people's words among them. Each callback
/// runs on the main loop at most once, and never after the notification was taken back.
struct Notificacao {
  std::string titulo;
  std::string corpo;
  /// The user clicked it; `tokenDeAtivacao` is the desktop's leave to focus a window (empty when it gave none).
  std::function<void(const std::string& tokenDeAtivacao)> aoClicar;
  /// It left the desktop without a click: dismissed, expired or replaced by the system.
  std::function<void()> aoSumir;
};

/// Names a notification shown, to take it back; 0 names none.
using IdDeNotificacao = std::uint64_t;

/// The user's answer to a question: true for its action, false for Cancel or a box closed otherwise; or why none was
/// asked.
using Confirmado = std::function<void(Resultado<bool>)>;

class Plataforma {
 public:
  virtual ~Plataforma() = default;
  /// Ends the process with `codigo` once the current main-loop turn is over.
  virtual void sair(int codigo) = 0;
  /// Shows or hides the tray icon. Failures are ignored.
  virtual void mostrarIconeDaBandeja(bool visivel) = 0;
  /// Turns the page's spell checking on or off at once. A desktop without a window has nothing to check.
  virtual void verificarOrtografia(bool /*ligada*/) {}
  /// Zooms the whole page to `porcento` at once. A desktop without a window has nothing to zoom.
  virtual void aplicarZoom(int /*porcento*/) {}
  /// Shows the unread count: the launcher badge (cleared when `total` is not above 0) and the tray tooltip `dica`.
  /// Failures are ignored.
  virtual void mostrarNaoLidas(std::int64_t total, const std::string& dica) = 0;
  /// Starts moving the main window with the mouse: `botao` is the pressed button (1 = left), `x` and `y` the pointer
  /// on the screen. A desktop without a window refuses.
  virtual Resultado<void> arrastarJanela(int /*x*/, int /*y*/, int /*botao*/) {
    return falha("Não há janela para arrastar.");
  }
  /// Opens the system's open-file dialog over the main window for several files (no folders), offering `filtros`;
  /// `escolhidos` is called once, on the main loop. A desktop without a window refuses at once.
  virtual void escolherArquivos(const std::vector<FiltroDeArquivos>& /*filtros*/, ArquivosEscolhidos escolhidos) {
    escolhidos(falha("Não há janela para escolher arquivos."));
  }
  /// Opens the system's save dialog over the main window, asking before it replaces a file; `escolhido` is called
  /// once, on the main loop. A desktop without a window refuses at once.
  virtual void escolherDestino(const PedidoDeDestino& /*pedido*/, DestinoEscolhido escolhido) {
    escolhido(falha("Não há janela para salvar arquivos."));
  }
  /// Decodes the picture in `arquivo` (off the main loop) and puts it on the system clipboard as an image that other
  /// programs can paste as PNG; `copiada` is called once, on the main loop. A file that does not decode answers "Não
  /// deu para copiar". A desktop without a window has no clipboard of its own and refuses at once.
  virtual void copiarImagem(const std::filesystem::path& /*arquivo*/, ImagemCopiada copiada) {
    copiada(falha("Não há janela para copiar a foto."));
  }
  /// Shows `notificacao` on the desktop with the app's name and icon; answers its id. Failures are ignored: the
  /// notification then just never shows. A desktop without a window shows nothing and answers 0.
  virtual IdDeNotificacao notificar(Notificacao /*notificacao*/) { return 0; }
  /// Takes a notification off the desktop; its callbacks are dropped. An unknown or finished one is ignored.
  virtual void retirarNotificacao(IdDeNotificacao /*id*/) {}
  /// Asks `pergunta` in the system's confirm box, modal over the main window, its buttons "Cancelar" and `acao` (the
  /// action's verb, "Apagar"); `respondido` is called once, on the main loop, when the user answers. A desktop without
  /// a window refuses at once.
  virtual void confirmar(const std::string& /*pergunta*/, const std::string& /*acao*/, Confirmado respondido) {
    respondido(falha("Não há janela para perguntar."));
  }
  /// Starts the program anew once the current main-loop turn is over, so the call that asked still gets its answer:
  /// the work is drained, the single-instance name released, and the newest installed version (else this program)
  /// replaces this process with the same arguments. A desktop without a window has nothing to restart and refuses.
  virtual Resultado<void> reiniciar() { return falha("Só o aplicativo pode ser reiniciado."); }
};

}  // namespace dz
