#pragma once
// The system's dialogs on GTK: choosing files to send, a place to save one, and the boxes that tell or ask something.
// Every button is labelled in the app's language, never with GTK's stock labels, which follow the system's locale.
// Main loop thread only.
#include <gtk/gtk.h>

#include "base/plataforma.hpp"

namespace dz::shell {

/// A GTK filter for `filtro` whose patterns match its extensions in any case; the caller owns it (floating).
GtkFileFilter* filtroDoGtk(const FiltroDeArquivos& filtro);

/// Opens the save dialog modal over `janela`, proposing `pedido`'s name in its folder. A file that exists is replaced
/// only after the app's own question; declining it opens the dialog again on the same choice. `escolhido` gets the
/// chosen absolute path, or none when the user cancelled.
void mostrarDialogoDeSalvar(GtkWindow* janela, const PedidoDeDestino& pedido, DestinoEscolhido escolhido);

/// A message box titled with the product's name, modal over `janela` (none: on its own), showing `texto` as plain
/// text, with no buttons yet. The caller adds them with `adicionarBotao`, connects "response" and shows it.
GtkWidget* novaCaixa(GtkWindow* janela, GtkMessageType tipo, const std::string& texto);

/// Adds a button labelled `rotulo` as written, answering `resposta`; Alt and its first letter press it.
void adicionarBotao(GtkWidget* caixa, const std::string& rotulo, GtkResponseType resposta);

/// Opens a box asking `pergunta` over `janela` with the buttons "Cancelar" and `acao` (the action's verb, the default).
/// `respondido` gets true only for `acao`; Cancelar, Escape and closing the box give false.
void mostrarConfirmacao(GtkWindow* janela, const std::string& pergunta, const std::string& acao, Confirmado respondido);

}  // namespace dz::shell
