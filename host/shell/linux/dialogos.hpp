#pragma once
// The system's dialogs on GTK: choosing files to send, a place to save one, and an OK/Cancel question. Main loop
// thread only.
#include <gtk/gtk.h>

#include "base/plataforma.hpp"

namespace dz::shell {

/// A GTK filter for `filtro` whose patterns match its extensions in any case; the caller owns it (floating).
GtkFileFilter* filtroDoGtk(const FiltroDeArquivos& filtro);

/// Opens the save dialog modal over `janela`, proposing `pedido`'s name in its folder and asking before it replaces a
/// file. `escolhido` gets the chosen absolute path, or none when the user cancelled.
void mostrarDialogoDeSalvar(GtkWindow* janela, const PedidoDeDestino& pedido, DestinoEscolhido escolhido);

/// Opens an OK/Cancel box titled with the product's name, modal over `janela`, asking `pergunta` as plain text.
/// `respondido` gets true only for OK; Cancel, Escape and closing the box give false.
void mostrarConfirmacao(GtkWindow* janela, const std::string& pergunta, Confirmado respondido);

}  // namespace dz::shell
