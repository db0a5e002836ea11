#pragma once
// The three desktop preferences. They live only in "preferencias.json"; nothing caches them, so an edited file
// takes effect at the next start-up or close request.
#include <optional>

#include "base/comando.hpp"

namespace dz::desktop {

struct Preferencias {
  bool abrirEscondido = true;
  bool fecharEsconde = true;
  bool iconeBandeja = true;
};

/// Reads a preferences value: an object whose three keys are booleans when present (others ignored), or an array of
/// exactly three booleans in the order abrirEscondido, fecharEsconde, iconeBandeja. Nothing when it is neither.
std::optional<Preferencias> decodificarPreferencias(const Json& valor);

/// Reads "preferencias.json" of the data directory. Never fails: a missing, unreadable or invalid file (a key given
/// twice included) gives all three true.
Preferencias lerPreferencias();

Json paraJson(const Preferencias& prefs);

/// The bridge's check for a `prefs` argument.
extern const TipoDeArgumento tipoPreferencias;

/// Replaces "preferencias.json" through "preferencias.json.tmp" and a rename, so a failed write leaves the old
/// file whole. Failure: the system's text.
Resultado<void> escreverPreferencias(const Preferencias& prefs);

/// The file's text: the three keys in order, indented by two spaces.
std::string textoDoArquivo(const Preferencias& prefs);

/// Command `gravar_preferencias`: writes the file, then shows or hides the tray icon.
Resultado<Json> gravarPreferencias(Contexto& contexto, const Chamada& chamada);

/// Command `preferencias`.
Resultado<Json> preferencias(Contexto&, const Chamada&);

}  // namespace dz::desktop
