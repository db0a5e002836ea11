#pragma once
// The order in which the host's async work stops at exit, shared by the app and dovuro-ponte.
#include "base/despachante.hpp"
#include "base/pool_de_tarefas.hpp"

namespace dz {

/// After the main loop has ended, before anything the work points into is destroyed: no answer is handed back any
/// more (the loop that would finish it is gone), every transfer is cancelled, so tasks waiting on one end at once,
/// queued tasks are dropped and running ones joined. Main thread.
void encerrarTrabalho(Despachante& despachante, PoolDeTarefas& pool);

}  // namespace dz
