#pragma once
// Hands work to the GLib main loop of the process, where every bridge answer must be finished.
#include <functional>

namespace dz::shell {

/// Runs `tarefa` on the default main context's thread: later when called from another thread, at once when called
/// from that thread. Any thread may call.
void noLacoPrincipal(std::function<void()> tarefa);

}  // namespace dz::shell
