#pragma once
// The page's calls to the host, whichever way they came in: over ipc:// or over the page's message handler.
// Main loop thread only.
#include <map>
#include <string>
#include <string_view>

#include "app/despachante.hpp"

namespace dz::shell {

/// Runs the command or shell service `caminho` (leading slashes ignored) for a page of origin `origem`. Anything but
/// the app's own origin is refused with 403 before the command runs. `responder` is called exactly once, on the main
/// loop: at once for a refusal or a sync command, later for an async one.
void atenderChamadaDaPagina(Despachante& despachante, std::string_view origem, std::string_view caminho,
                            std::string corpo, std::map<std::string, std::string> cabecalhos,
                            Despachante::Responder responder);

}  // namespace dz::shell
