#pragma once

namespace dz::shell {

/// The page is dark unless the desktop asks for light: tells GTK, and so the web view's prefers-color-scheme, to
/// prefer the dark variant unless the desktop's appearance setting says "prefer light". Call after GTK is set up.
void seguirTemaDoSistema();

}  // namespace dz::shell
