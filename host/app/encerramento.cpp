/*
 * Runs three stops in a fixed order, the pool last because joining it waits for tasks that the
 * earlier stops release.
 */
#include "app/encerramento.hpp"

#include "net/cliente_http.hpp"

namespace dz {

void encerrarTrabalho(Despachante& despachante, PoolDeTarefas& pool) {
  despachante.encerrar();
  net::encerrarTransferencias();
  pool.encerrar();
}

}  // namespace dz
