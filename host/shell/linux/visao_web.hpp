#pragma once
// The web context and views that run the page, with the page's rules: navigation stays on app://, outside links go
// to the system, alert and confirm become native dialogs. Main loop thread only.
#include <webkit2/webkit2.h>

#include <filesystem>

namespace dz::shell {

/// A context whose storage lives in `pastaDeDados`/webview. With `automacao`, WebDriver may drive it; each driver
/// session then gets a view of its own in a window of its own.
WebKitWebContext* criarContextoWeb(const std::filesystem::path& pastaDeDados, bool automacao);

/// A view of `contexto` with the page's rules connected, not yet loaded.
GtkWidget* criarVisaoWeb(WebKitWebContext* contexto, bool controladaPorAutomacao = false);

inline constexpr const char* enderecoDaPagina = "app://localhost/index.html";

}  // namespace dz::shell
