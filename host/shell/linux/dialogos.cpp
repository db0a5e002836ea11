#include "shell/linux/dialogos.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include "base/configuracoes.hpp"

namespace dz::shell {

GtkFileFilter* filtroDoGtk(const FiltroDeArquivos& filtro) {
  GtkFileFilter* tipos = gtk_file_filter_new();
  gtk_file_filter_set_name(tipos, filtro.nome.c_str());
  // GTK's patterns tell case apart: a photo saved as FOTO.JPG must show too.
  for (const auto& extensao : filtro.extensoes) {
    std::string padrao = "*.";
    for (const char c : extensao) {
      const char minuscula = g_ascii_tolower(c);
      const char maiuscula = g_ascii_toupper(c);
      padrao += minuscula == maiuscula ? std::string(1, c) : std::string{'[', minuscula, maiuscula, ']'};
    }
    gtk_file_filter_add_pattern(tipos, padrao.c_str());
  }
  return tipos;
}

namespace {

// What the save dialog needs again when the user declines to replace a file: it opens anew on the same choice.
struct SalvarPendente {
  GtkWindow* janela;
  PedidoDeDestino pedido;
  DestinoEscolhido escolhido;
};

void abrirSalvar(std::unique_ptr<SalvarPendente> pendente);

// GTK's own question before replacing a file would speak the system's language: the app asks it in its own, once the
// chooser has closed, and a "Cancelar" takes the user back to the chooser on the same name and folder.
void confirmarSubstituicao(std::unique_ptr<SalvarPendente> pendente, std::string caminho) {
  gchar* nome = g_filename_display_basename(caminho.c_str());
  const std::string pergunta = std::string("Já existe um arquivo chamado “") + nome + "” nesta pasta. Substituir?";
  g_free(nome);
  GtkWindow* janela = pendente->janela;
  mostrarConfirmacao(janela, pergunta, "Substituir",
                     [pendente = std::shared_ptr<SalvarPendente>(std::move(pendente)),
                      caminho = std::move(caminho)](Resultado<bool> substituir) mutable {
                       if (substituir && *substituir) return pendente->escolhido(caminho);
                       const std::filesystem::path escolhido(caminho);
                       auto denovo = std::make_unique<SalvarPendente>(std::move(*pendente));
                       denovo->pedido.nome = escolhido.filename().string();
                       denovo->pedido.pasta = escolhido.parent_path();
                       abrirSalvar(std::move(denovo));
                     });
}

void abrirSalvar(std::unique_ptr<SalvarPendente> pendente) {
  const PedidoDeDestino& pedido = pendente->pedido;
  // Titled as the button that opens it.
  GtkFileChooserNative* dialogo =
      gtk_file_chooser_native_new("Salvar", pendente->janela, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
  GtkFileChooser* escolha = GTK_FILE_CHOOSER(dialogo);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialogo), TRUE);
  if (pedido.pasta) gtk_file_chooser_set_current_folder(escolha, pedido.pasta->c_str());
  gtk_file_chooser_set_current_name(escolha, pedido.nome.c_str());
  if (pedido.filtro) gtk_file_chooser_add_filter(escolha, filtroDoGtk(*pedido.filtro));
  // The callback lives until the dialog answers; a dialog still open at exit goes with the process.
  g_signal_connect(dialogo, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint resposta, gpointer dados) {
                     std::unique_ptr<SalvarPendente> pendente(static_cast<SalvarPendente*>(dados));
                     std::optional<std::string> caminho;
                     if (resposta == GTK_RESPONSE_ACCEPT) {
                       // Null only for a place outside the local disks, which this dialog does not offer.
                       if (gchar* nome = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         caminho = nome;
                         g_free(nome);
                       }
                     }
                     g_object_unref(d);
                     if (caminho && g_file_test(caminho->c_str(), G_FILE_TEST_EXISTS))
                       return confirmarSubstituicao(std::move(pendente), std::move(*caminho));
                     pendente->escolhido(std::move(caminho));
                   }),
                   pendente.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialogo));
}

}  // namespace

void mostrarDialogoDeSalvar(GtkWindow* janela, const PedidoDeDestino& pedido, DestinoEscolhido escolhido) {
  abrirSalvar(std::make_unique<SalvarPendente>(SalvarPendente{janela, pedido, std::move(escolhido)}));
}

GtkWidget* novaCaixa(GtkWindow* janela, GtkMessageType tipo, const std::string& texto) {
  // "%s": the text is shown as it stands, never read as a format or as markup.
  GtkWidget* caixa =
      gtk_message_dialog_new(janela, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             tipo, GTK_BUTTONS_NONE, "%s", texto.c_str());
  gtk_window_set_title(GTK_WINDOW(caixa), std::string(configuracoes::nomeDoProduto).c_str());
  return caixa;
}

void adicionarBotao(GtkWidget* caixa, const std::string& rotulo, GtkResponseType resposta) {
  // An underscore of the label's own is doubled, so it shows instead of marking a mnemonic.
  std::string comAtalho = "_";
  for (const char c : rotulo) comAtalho += c == '_' ? std::string("__") : std::string(1, c);
  gtk_dialog_add_button(GTK_DIALOG(caixa), comAtalho.c_str(), resposta);
}

void mostrarConfirmacao(GtkWindow* janela, const std::string& pergunta, const std::string& acao,
                        Confirmado respondido) {
  GtkWidget* caixa = novaCaixa(janela, GTK_MESSAGE_QUESTION, pergunta);
  adicionarBotao(caixa, "Cancelar", GTK_RESPONSE_CANCEL);
  adicionarBotao(caixa, acao, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(caixa), GTK_RESPONSE_OK);
  // The callback lives until the box answers; a box still open at exit goes with the process.
  auto* pendente = new Confirmado(std::move(respondido));
  g_signal_connect(caixa, "response", G_CALLBACK(+[](GtkDialog* caixa, gint resposta, gpointer dados) {
                     std::unique_ptr<Confirmado> responder(static_cast<Confirmado*>(dados));
                     gtk_widget_destroy(GTK_WIDGET(caixa));
                     (*responder)(resposta == GTK_RESPONSE_OK);
                   }),
                   pendente);
  gtk_widget_show(caixa);
}

}  // namespace dz::shell
