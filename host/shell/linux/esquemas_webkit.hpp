#pragma once
// Connects the page's schemes to a WebKit context. Main loop thread only.
#include <webkit2/webkit2.h>

#include "base/despachante.hpp"
#include "base/pool_de_tarefas.hpp"

namespace dz::shell {

/// Registers app://, asset:// and ipc:// on `contexto`. `despachante` and `pool` must outlive the context.
void registrarEsquemas(WebKitWebContext* contexto, Despachante& despachante, PoolDeTarefas& pool);

}  // namespace dz::shell
