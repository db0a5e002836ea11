#include "shell/chamada_da_pagina.hpp"

#include "shell/esquemas.hpp"

namespace dz::shell {

void atenderChamadaDaPagina(Despachante& despachante, std::string_view origem, std::string_view caminho,
                            std::string corpo, std::map<std::string, std::string> cabecalhos,
                            Despachante::Responder responder) {
  if (!origemDoIpcPermitida(origem)) return responder({403, Json("Origem não permitida").dump()});
  while (caminho.starts_with('/')) caminho.remove_prefix(1);
  despachante.despachar(caminho, std::move(corpo), std::move(cabecalhos), std::move(responder));
}

}  // namespace dz::shell
