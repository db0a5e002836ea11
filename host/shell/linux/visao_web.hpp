#pragma once
// The web context and views that run the page, with the page's rules: navigation stays on app://, outside links go
// to the system, alert and confirm become native dialogs, WebKit's page menu never shows, and the app's own page may
// raise desktop notifications (every other permission, and any other page, is refused). Main loop thread only.
#include <webkit2/webkit2.h>

#include <filesystem>

#include "base/plataforma.hpp"

namespace dz::shell {

/// A context whose storage lives in `pastaDeDados`/webview. With `automacao`, WebDriver may drive it; each driver
/// session then gets a view of its own in a window of its own. `plataforma` shows the pages' notifications; it
/// outlives the context.
WebKitWebContext* criarContextoWeb(const std::filesystem::path& pastaDeDados, bool automacao, Plataforma& plataforma);

/// A view of `contexto` with the page's rules connected, not yet loaded. A click on one of its page's notifications
/// shows and focuses the view's window.
GtkWidget* criarVisaoWeb(WebKitWebContext* contexto, Plataforma& plataforma, bool controladaPorAutomacao = false);

/// Zooms every view of `contexto`, and each made later, to `porcento`.
void definirZoom(WebKitWebContext* contexto, int porcento);

inline constexpr const char* enderecoDaPagina = "app://localhost/index.html";

}  // namespace dz::shell
