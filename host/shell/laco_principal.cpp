/*
 * Moves a task to the heap, lets GLib run it once on the default main context, and deletes it
 * through the destroy notify.
 */
#include "shell/laco_principal.hpp"

#include <glib.h>

namespace dz::shell {

void noLacoPrincipal(std::function<void()> tarefa) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer dados) -> gboolean {
        (*static_cast<std::function<void()>*>(dados))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(tarefa)),
      [](gpointer dados) { delete static_cast<std::function<void()>*>(dados); });
}

}  // namespace dz::shell
