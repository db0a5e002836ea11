#pragma once
// WebKit's own menu on a right click. Its page items (Back, Forward, Stop, Reload, Inspect) would take the app away
// from the user: Reload restarts the whole interface. Main loop thread only.
#include <webkit2/webkit2.h>

namespace dz::shell {

/// Over a text field or a selection the menu is the app's own, in Portuguese: the spelling suggestions and
/// "Adicionar ao dicionário" for a misspelled word, then cut, copy, paste and select all (WebKit's own actions), and
/// the inspector only when DOVURO_DEPURAR is set; anywhere else no menu shows at all. The page's own right-click
/// menus are HTML and stay as they are.
void ligarMenuDeContexto(WebKitWebView* visao);

}  // namespace dz::shell
