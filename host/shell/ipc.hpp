#pragma once
// The ipc:// scheme's handler with the web view's request already taken apart, so what it refuses can be checked
// where it runs, without a page.
#include <functional>
#include <map>
#include <string>

#include "base/despachante.hpp"
#include "base/pool_de_tarefas.hpp"

namespace dz::shell {

/// One ipc:// request as the web view hands it over.
struct PedidoIpc {
  std::string metodo;
  std::string caminho;
  std::map<std::string, std::string> cabecalhos;  // names in lower case
  /// Reads the whole body; blocking, so it may run on a worker.
  std::function<std::string()> lerCorpo;
};

/// Serves one request: refuses any Origin but the page's and any method but POST, else hands the call to the
/// dispatcher. `terminar` runs once, on the main loop thread.
void atenderIpc(Despachante& despachante, PoolDeTarefas& pool, PedidoIpc pedido,
                std::function<void(Resposta)> terminar);

}  // namespace dz::shell
