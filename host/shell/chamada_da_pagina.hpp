#pragma once
// The page's calls to the host, whichever way they came in: over ipc:// or over the page's message handler.
// Main loop thread only.
#include <map>
#include <string>
#include <string_view>

#include "base/despachante.hpp"

namespace dz::shell {

/// Runs the command or shell service `caminho` (leading slashes ignored) for a page of origin `origem`. Anything but
/// the app's own origin is refused with 403 before the command runs. `responder` is called exactly once, on the main
/// loop: at once for a refusal or a sync command, later for an async one.
void atenderChamadaDaPagina(Despachante& despachante, std::string_view origem, std::string_view caminho,
                            std::string corpo, std::map<std::string, std::string> cabecalhos,
                            Despachante::Responder responder);

/// The same JSON text with every character beyond ASCII written as a \u escape (a malformed UTF-8 byte as U+FFFD).
/// A pure ASCII string reaches the page through WebKit's messages in half the bytes, and much faster, than one
/// with a single accented letter, which turns the whole string into UTF-16.
std::string jsonEmAscii(std::string_view json);

}  // namespace dz::shell
