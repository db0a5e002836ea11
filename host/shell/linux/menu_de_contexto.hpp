#pragma once
// WebKit's own menu on a right click. Its page items (Back, Forward, Stop, Reload, Inspect) would take the app away
// from the user: Reload restarts the whole interface. Main loop thread only.
#include <webkit2/webkit2.h>

namespace dz::shell {

/// Over a text field the menu keeps only what edits text (cut, copy, paste, delete, select all, the spelling
/// guesses, emoji); anywhere else no menu shows at all. The page's own right-click menus are HTML and stay as they are.
void ligarMenuDeContexto(WebKitWebView* visao);

}  // namespace dz::shell
