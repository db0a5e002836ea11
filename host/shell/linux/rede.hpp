#pragma once
// WebKitGTK reads whether the network is up when the page starts but fires no "online" event when it comes back, so
// a page that waits for that event to reconnect would wait forever. The host watches GLib's network monitor and
// fires the event itself. Main loop thread only.
#include <webkit2/webkit2.h>

namespace dz::shell {

/// From now until `visao` is gone, a network that becomes available again fires `online` on the page's window.
void avisarVoltaDaRede(WebKitWebView* visao);

}  // namespace dz::shell
