#pragma once
// Moving media between the account's folder and the network: downloads into the cache and uploads to pre-signed
// addresses. Neither adds authentication of its own. Downloads wait for the network on no thread: they start at
// once on the HTTP client's I/O thread, and only writing the files takes the task pool.
#include "base/comando.hpp"

namespace dz::midia {

/// midia_baixar {pedidos}: fills the cache, at most three attachments in flight per call, each main file before its
/// thumbnail, never downloading a file already on disk. Answers id → {arquivo, miniatura} through `concluir`;
/// download failures only show as nulls. Starts on the main loop and answers from the task pool.
void midiaBaixar(Contexto& contexto, const Chamada& chamada, Concluir concluir);

/// midia_subir {id, mime, miniatura, url, metodo, cabecalhos}: sends the cached file as the request body.
Resultado<Json> midiaSubir(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::midia
