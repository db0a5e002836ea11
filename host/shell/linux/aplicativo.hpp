#pragma once
// The desktop app on GTK: one process per user session (a second launch only shows the running window), one main
// window that is never destroyed while the process lives, and the page inside it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>

#include <functional>
#include <vector>

#include "base/despachante.hpp"
#include "base/estado.hpp"
#include "base/plataforma.hpp"
#include "base/pool_de_tarefas.hpp"
#include "shell/linux/bandeja.hpp"
#include "shell/linux/notificacoes_freedesktop.hpp"

namespace dz::shell {

/// The preferences the window follows.
struct PreferenciasDaJanela {
  bool abrirEscondido = true;
  bool fecharEsconde = true;
  bool iconeBandeja = true;
  bool verificarOrtografia = true;
  int zoom = 100;
};

/// What the window takes from the composition root, the only code that knows every feature.
struct Composicao {
  /// The commands and services the page may call.
  std::function<std::vector<Comando>()> tabela;
  /// Stops the async work at exit, in its order.
  std::function<void(Despachante&, PoolDeTarefas&)> encerrarTrabalho;
  /// Read again on every use, so a change applies at once.
  std::function<PreferenciasDaJanela()> preferencias;
  /// The program a restart starts in this process's place.
  std::function<std::filesystem::path()> executavelDoReinicio;
};

class Aplicativo final : public Plataforma {
 public:
  Aplicativo(Estado& estado, Composicao composicao) : estado_(estado), composicao_(std::move(composicao)) {}
  Aplicativo(const Aplicativo&) = delete;
  Aplicativo& operator=(const Aplicativo&) = delete;

  /// Runs the app until it quits; answers the process's exit code. After `reiniciar` it does not return unless
  /// starting the new program failed (it then says why and answers 1).
  int executar(int argc, char** argv);

  void sair(int codigo) override;
  Resultado<void> reiniciar() override;
  void mostrarIconeDaBandeja(bool visivel) override;
  void verificarOrtografia(bool ligada) override;
  void aplicarZoom(int porcento) override;
  void mostrarNaoLidas(std::int64_t total, const std::string& dica) override;
  Resultado<void> arrastarJanela(int x, int y, int botao) override;
  void escolherArquivos(const std::vector<FiltroDeArquivos>& filtros, ArquivosEscolhidos escolhidos) override;
  void escolherDestino(const PedidoDeDestino& pedido, DestinoEscolhido escolhido) override;
  void copiarImagem(const std::filesystem::path& arquivo, ImagemCopiada copiada) override;
  void confirmar(const std::string& pergunta, const std::string& acao, Confirmado respondido) override;
  IdDeNotificacao notificar(Notificacao notificacao) override;
  void retirarNotificacao(IdDeNotificacao id) override;
  /// Shows, restores and focuses the main window, in that order.
  void mostrarJanela();

 private:
  static gint aoReceberLinhaDeComando(GApplication*, GApplicationCommandLine*, gpointer);
  static gboolean aoPedirFechar(GtkWidget*, GdkEvent*, gpointer);
  static void aoEncerrar(GApplication*, gpointer);
  void iniciar(bool comOSistema);
  void criarJanela();
  void encerrarLaco();
  void liberarNomeUnico();
  int trocarDePrograma();

  Estado& estado_;
  Composicao composicao_;
  bool automacao_ = false;
  bool iniciado_ = false;
  bool saindo_ = false;
  bool reiniciando_ = false;
  int codigoDeSaida_ = 0;
  // As the process got them, before GTK took its own options out: a restart passes them on unchanged.
  std::vector<std::string> argumentos_;
  GtkApplication* gtk_ = nullptr;
  GtkWidget* janela_ = nullptr;
  // Held by the views; the main window's view lives as long as the process.
  WebKitWebContext* contexto_ = nullptr;
  std::unique_ptr<PoolDeTarefas> pool_;
  std::unique_ptr<Despachante> despachante_;
  std::unique_ptr<Bandeja> bandeja_;
  std::unique_ptr<NotificacoesFreedesktop> notificacoes_;
};

}  // namespace dz::shell
