#pragma once
#include <cstdint>
#include <functional>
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

class Plataforma {
 public:
  virtual ~Plataforma() = default;
  /// Ends the process with `codigo` once the current main-loop turn is over.
  virtual void sair(int codigo) = 0;
  /// Shows or hides the tray icon. Failures are ignored.
  virtual void mostrarIconeDaBandeja(bool visivel) = 0;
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
};

}  // namespace dz
