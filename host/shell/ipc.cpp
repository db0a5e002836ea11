#include "shell/ipc.hpp"

#include "base/json_estrito.hpp"
#include "shell/chamada_da_pagina.hpp"
#include "shell/esquemas.hpp"
#include "shell/laco_principal.hpp"

namespace dz::shell {

void atenderIpc(Despachante& despachante, PoolDeTarefas& pool, PedidoIpc pedido,
                std::function<void(Resposta)> terminar) {
  // WebKit sends no preflight for these requests, so CORS alone would not keep another origin from running a
  // command: it would only hide the answer.
  const auto origem = pedido.cabecalhos.find("origin");
  if (origem == pedido.cabecalhos.end() || !origemDoIpcPermitida(origem->second))
    return terminar({403, textoComoJson("Origem não permitida")});
  if (pedido.metodo != "POST") return terminar({405, textoComoJson("Use POST")});

  std::string nome = std::move(pedido.caminho);
  while (!nome.empty() && nome.front() == '/') nome.erase(0, 1);
  const bool corpoBruto = despachante.recebeCorpoBruto(nome);
  auto despachar = [&despachante, origem = origem->second, nome = std::move(nome),
                    cabecalhos = std::move(pedido.cabecalhos),
                    terminar = std::move(terminar)](std::string corpo) mutable {
    atenderChamadaDaPagina(despachante, origem, nome, std::move(corpo), std::move(cabecalhos), std::move(terminar));
  };
  // A command's JSON arguments are a short text the page built in memory: read at once, it halves the round trip.
  // A raw body may be a file of many megabytes, so it is read on a worker and the call goes on from the main loop.
  if (!corpoBruto) return despachar(pedido.lerCorpo());
  pool.enviar([lerCorpo = std::move(pedido.lerCorpo), despachar = std::move(despachar)]() mutable {
    noLacoPrincipal([corpo = lerCorpo(), despachar = std::move(despachar)]() mutable { despachar(std::move(corpo)); });
  });
}

}  // namespace dz::shell
