#pragma once
// WebKit's spell checker for the page's text fields. Main loop thread only.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace dz::shell {

/// The dictionaries to check with: Brazilian Portuguese first, then the languages of the user's locale
/// (`nomesDoLocale` as g_get_language_names gives them, "C" and encodings left out), each once.
std::vector<std::string> idiomasDaOrtografia(const std::vector<std::string>& nomesDoLocale);

/// Turns spell checking on (with `idiomasDaOrtografia` of this process's locale) or off for every view of `contexto`.
void definirOrtografia(WebKitWebContext* contexto, bool ligada);

}  // namespace dz::shell
