#pragma once
// The system's file dialogs on GTK: choosing files to send and a place to save one. Main loop thread only.
#include <gtk/gtk.h>

#include "base/plataforma.hpp"

namespace dz::shell {

/// A GTK filter for `filtro` whose patterns match its extensions in any case; the caller owns it (floating).
GtkFileFilter* filtroDoGtk(const FiltroDeArquivos& filtro);

/// Opens the save dialog modal over `janela`, proposing `pedido`'s name in its folder and asking before it replaces a
/// file. `escolhido` gets the chosen absolute path, or none when the user cancelled.
void mostrarDialogoDeSalvar(GtkWindow* janela, const PedidoDeDestino& pedido, DestinoEscolhido escolhido);

}  // namespace dz::shell
