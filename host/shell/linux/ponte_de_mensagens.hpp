#pragma once
// The page's JSON host calls over a script message handler with reply. The whole answer reaches the page as one
// value, where ipc:// streams a large body to the web process in small chunks. Byte bodies stay on ipc://.
// Main loop thread only.
#include <webkit2/webkit2.h>

#include "base/despachante.hpp"

namespace dz::shell {

/// The page calls window.webkit.messageHandlers.ponte.postMessage({caminho, corpo, chave}) and gets {status, texto}:
/// the same status and JSON text ipc:// would answer. `chave` is the global `__chaveDaPonte` of the view's top frame;
/// a message without it, from any other frame, is refused as a foreign origin.
inline constexpr const char* nomeDaPonteDeMensagens = "ponte";

/// Makes `despachante` answer the message handler of every view of `contexto`; it must outlive the context.
void prepararPonteDeMensagens(WebKitWebContext* contexto, Despachante& despachante);

/// Registers the message handler on `visao`'s own content manager, answering only the top frame of the app's page.
void ligarPonteDeMensagens(WebKitWebView* visao);

}  // namespace dz::shell
