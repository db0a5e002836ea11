#pragma once
#include <cstdint>

namespace dz::shell {

/// Sets the unread count on the app's launcher icon (the Unity LauncherEntry signal, understood by docks and
/// panels that show counts); 0 or less clears it. Failures are ignored: many desktops show no count at all.
void mostrarContagemNoLauncher(std::int64_t total);

}  // namespace dz::shell
