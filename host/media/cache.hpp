#pragma once
// The media cache's commands: what the page stores, looks up, renames and deletes in the open account's folder.
// All run on the main loop except midia_preparar, which copies on the task pool.
#include "base/comando.hpp"

namespace dz::midia {

/// `pedidos`: a list of Pedido records ({id, mimeType} texts; url and thumbnailUrl texts, null or absent).
extern const TipoDeArgumento tipoPedidos;

/// midia_locais {pedidos}: id → {arquivo, miniatura} of what is on disk; ids not accepted are left out.
Resultado<Json> midiaLocais(Contexto& contexto, const Chamada& chamada);
/// midia_preparar {origem, id, mime, limite}: copies a picked file in; answers its size, or "GRANDE".
Resultado<Json> midiaPreparar(Contexto& contexto, const Chamada& chamada);
/// midia_receber (raw body; x-id, x-mime, x-miniatura): stores the bytes; answers how many were written.
Resultado<Json> midiaReceber(Contexto& contexto, const Chamada& chamada);
/// midia_adotar {de, para, mime}: gives the files of provisional id `de` the server's id `para`.
Resultado<Json> midiaAdotar(Contexto& contexto, const Chamada& chamada);
/// midia_apagar {ids}: deletes the ids' files and unlists them.
Resultado<Json> midiaApagar(Contexto& contexto, const Chamada& chamada);
/// midia_faxina: deletes the files of provisional ids an hour old that no stored message mentions; answers how
/// many ids went. Takes `banco`, then the provisional-list lock.
Resultado<Json> midiaFaxina(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::midia
