#pragma once
// The desktop preferences. They live only in "preferencias.json"; nothing caches them, so an edited file takes effect
// at the next start-up or close request. Besides the three window preferences the file keeps the spell-checking
// switch and the page's zoom, both applied at start-up and whenever they change.
#include <optional>

#include "base/comando.hpp"

namespace dz::desktop {

struct Preferencias {
  bool abrirEscondido = true;
  bool fecharEsconde = true;
  bool iconeBandeja = true;
  bool verificarOrtografia = true;
  /// Percent, one of `niveisDeZoom`.
  int zoom = 100;
};

/// The zoom steps, in percent, smallest first.
inline constexpr int niveisDeZoom[] = {80, 90, 100, 110, 120, 133, 150, 175, 200};

/// The step after `atual` towards `sentido` (> 0 larger, < 0 smaller), held at the ends; 100 when `sentido` is 0.
/// A level between two steps moves to the neighbouring step on that side.
int proximoZoom(int atual, int sentido);

/// Reads a preferences value: an object whose keys, when present, are booleans ("zoom" an integer, brought to the
/// nearest step; unknown keys ignored), or an array of exactly three booleans in the order abrirEscondido,
/// fecharEsconde, iconeBandeja. Nothing when it is neither.
std::optional<Preferencias> decodificarPreferencias(const Json& valor);

/// Reads "preferencias.json" of the data directory. Never fails: a missing, unreadable or invalid file (a key given
/// twice included) gives the defaults.
Preferencias lerPreferencias();

Json paraJson(const Preferencias& prefs);

/// The bridge's check for a `prefs` argument.
extern const TipoDeArgumento tipoPreferencias;

/// Replaces "preferencias.json" through "preferencias.json.tmp" and a rename, so a failed write leaves the old
/// file whole. Failure: the system's text.
Resultado<void> escreverPreferencias(const Preferencias& prefs);

/// The file's text: the three window keys in order, then "verificarOrtografia" and "zoom", indented by two spaces.
std::string textoDoArquivo(const Preferencias& prefs);

/// Command `gravar_preferencias`: writes the file, then shows or hides the tray icon and turns spell checking on or
/// off. The zoom is not the settings screen's: the file's level stays whatever `prefs` says.
Resultado<Json> gravarPreferencias(Contexto& contexto, const Chamada& chamada);

/// Command `mudar_zoom`, argument `sentido` (1 larger, -1 smaller, 0 back to 100 %): moves one step, keeps it in the
/// file, zooms the page and answers the new level in percent. A failed write changes nothing and answers the system's
/// text.
Resultado<Json> mudarZoom(Contexto& contexto, const Chamada& chamada);

/// Command `preferencias`.
Resultado<Json> preferencias(Contexto&, const Chamada&);

}  // namespace dz::desktop
