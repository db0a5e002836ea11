#include "shell/linux/aplicativo.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/configuracoes.hpp"
#include "base/pasta_de_dados.hpp"
#include "shell/ativos.hpp"
#include "shell/laco_principal.hpp"
#include "shell/linux/area_de_transferencia.hpp"
#include "shell/linux/dialogos.hpp"
#include "shell/linux/esquemas_webkit.hpp"
#include "shell/linux/ortografia.hpp"
#include "shell/linux/selo_do_launcher.hpp"
#include "shell/linux/tema.hpp"
#include "shell/linux/visao_web.hpp"

namespace dz::shell {

namespace {

constexpr const char* textoErroAoIniciar = "erro ao iniciar o Dovuro Zezirezov";
constexpr unsigned trabalhadoresDoPool = 4;

bool temArgumento(int argc, char** argv, const char* procurado) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], procurado) == 0) return true;
  return false;
}

GdkPixbuf* iconeDoApp() {
  const Ativo* logo = ativoEmbutido("logo.png");
  if (!logo) return nullptr;
  GdkPixbufLoader* leitor = gdk_pixbuf_loader_new();
  GdkPixbuf* icone = nullptr;
  if (gdk_pixbuf_loader_write(leitor, reinterpret_cast<const guchar*>(logo->dados.data()), logo->dados.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(leitor, nullptr)) {
    icone = gdk_pixbuf_loader_get_pixbuf(leitor);
    if (icone) g_object_ref(icone);
  }
  g_object_unref(leitor);
  return icone;
}

// The tray wants the picture as ARGB32 in network byte order, at the sizes hosts usually draw.
std::vector<std::tuple<int, int, std::string>> iconeParaBandeja() {
  std::vector<std::tuple<int, int, std::string>> tamanhos;
  GdkPixbuf* original = iconeDoApp();
  if (!original) return tamanhos;
  for (int lado : {32, 64}) {
    GdkPixbuf* reduzido = gdk_pixbuf_scale_simple(original, lado, lado, GDK_INTERP_BILINEAR);
    GdkPixbuf* comAlfa = gdk_pixbuf_add_alpha(reduzido, FALSE, 0, 0, 0);
    const int passo = gdk_pixbuf_get_rowstride(comAlfa);
    const guchar* pixels = gdk_pixbuf_get_pixels(comAlfa);
    std::string argb;
    argb.reserve(static_cast<size_t>(lado * lado * 4));
    for (int y = 0; y < lado; ++y)
      for (int x = 0; x < lado; ++x) {
        const guchar* p = pixels + y * passo + x * 4;
        argb += static_cast<char>(p[3]);
        argb += static_cast<char>(p[0]);
        argb += static_cast<char>(p[1]);
        argb += static_cast<char>(p[2]);
      }
    tamanhos.emplace_back(lado, lado, std::move(argb));
    g_object_unref(comAlfa);
    g_object_unref(reduzido);
  }
  g_object_unref(original);
  return tamanhos;
}

}  // namespace

int Aplicativo::executar(int argc, char** argv) {
  argumentos_.assign(argv, argv + argc);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s\n", textoErroAoIniciar);
    return 1;
  }
  automacao_ = temArgumento(argc, argv, "--automation");
  const std::string id(configuracoes::identificador);
  g_set_prgname(id.c_str());
  g_set_application_name(std::string(configuracoes::nomeDoProduto).c_str());
  // A driven instance must not hand its launch to a running app, nor take the running app's place.
  const auto bandeiras =
      static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | (automacao_ ? G_APPLICATION_NON_UNIQUE : 0));
  gtk_ = gtk_application_new(id.c_str(), bandeiras);
  g_signal_connect(gtk_, "command-line", G_CALLBACK(aoReceberLinhaDeComando), this);
  g_signal_connect(gtk_, "shutdown", G_CALLBACK(aoEncerrar), this);
  const int status = g_application_run(G_APPLICATION(gtk_), argc, argv);
  g_object_unref(gtk_);
  if (reiniciando_) return trocarDePrograma();
  if (saindo_) return codigoDeSaida_;
  if (status != 0 && !iniciado_) std::fprintf(stderr, "%s\n", textoErroAoIniciar);
  return status;
}

gint Aplicativo::aoReceberLinhaDeComando(GApplication*, GApplicationCommandLine* linha, gpointer dados) {
  auto& app = *static_cast<Aplicativo*>(dados);
  if (app.iniciado_) {
    // A second launch: its arguments and folder do not matter, the user wants the window.
    app.mostrarJanela();
    return 0;
  }
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(linha, &argc);
  const bool comOSistema = temArgumento(argc, argv, "--com-o-sistema");
  g_strfreev(argv);
  app.iniciar(comOSistema);
  return 0;
}

void Aplicativo::aoEncerrar(GApplication*, gpointer dados) {
  auto& app = *static_cast<Aplicativo*>(dados);
  if (app.despachante_) app.composicao_.encerrarTrabalho(*app.despachante_, *app.pool_);
  // The loop has ended but the app still holds its name here; once g_application_run returns it is no longer
  // registered and the name goes whenever the bus notices.
  if (app.reiniciando_) app.liberarNomeUnico();
}

void Aplicativo::iniciar(bool comOSistema) {
  iniciado_ = true;
  pool_ = std::make_unique<PoolDeTarefas>(trabalhadoresDoPool);
  despachante_ = std::make_unique<Despachante>(Contexto{estado_, *this}, composicao_.tabela(), *pool_, noLacoPrincipal);
  pool_->enviar(apertarPastaDeDados);  // an install from before the data folder was private
  seguirTemaDoSistema();
  criarJanela();
  if (!janela_) {
    std::fprintf(stderr, "%s\n", textoErroAoIniciar);
    sair(1);
    return;
  }
  const auto prefs = composicao_.preferencias();
  bandeja_ =
      std::make_unique<Bandeja>(AcoesDaBandeja{[this] { mostrarJanela(); }, [this] { sair(0); }}, iconeParaBandeja());
  bandeja_->definirVisivel(prefs.iconeBandeja);
  if (!(comOSistema && prefs.abrirEscondido)) mostrarJanela();
}

void Aplicativo::criarJanela() {
  const auto pasta = pastaDeDados();
  if (!pasta) return;
  WebKitWebContext* contexto = criarContextoWeb(*pasta, automacao_, *this);
  registrarEsquemas(contexto, *despachante_, *pool_);
  contexto_ = contexto;
  const auto prefs = composicao_.preferencias();
  definirOrtografia(contexto, prefs.verificarOrtografia);
  definirZoom(contexto, prefs.zoom);

  janela_ = gtk_application_window_new(gtk_);
  GtkWindow* janela = GTK_WINDOW(janela_);
  gtk_window_set_title(janela, std::string(configuracoes::nomeDoProduto).c_str());
  gtk_window_set_default_size(janela, 1280, 820);
  GdkGeometry minimo{};
  minimo.min_width = 900;
  minimo.min_height = 600;
  gtk_window_set_geometry_hints(janela, nullptr, &minimo, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(janela, GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icone = iconeDoApp()) {
    gtk_window_set_icon(janela, icone);
    notificacoes_ = std::make_unique<NotificacoesFreedesktop>(icone);
    g_object_unref(icone);
  } else {
    notificacoes_ = std::make_unique<NotificacoesFreedesktop>(nullptr);
  }
  g_signal_connect(janela_, "delete-event", G_CALLBACK(aoPedirFechar), this);

  GtkWidget* visao = criarVisaoWeb(contexto, *this);
  g_object_unref(contexto);  // the view keeps it
  gtk_container_add(GTK_CONTAINER(janela_), visao);
  gtk_widget_show(visao);
  // Under a driver the page runs in the driver's own view; a second copy here would be a second client sharing
  // the store, the vault and the server session with it.
  if (!automacao_) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(visao), enderecoDaPagina);
}

gboolean Aplicativo::aoPedirFechar(GtkWidget*, GdkEvent*, gpointer dados) {
  auto& app = *static_cast<Aplicativo*>(dados);
  // The window is never destroyed: the page keeps running while hidden.
  const auto prefs = app.composicao_.preferencias();
  if (!(prefs.fecharEsconde && prefs.iconeBandeja))
    app.sair(0);
  else if (app.bandeja_ && app.bandeja_->conectada())
    gtk_widget_hide(app.janela_);
  else
    // No tray host took the icon: a hidden window would leave no way back, so it only goes to the task bar.
    gtk_window_iconify(GTK_WINDOW(app.janela_));
  return TRUE;
}

void Aplicativo::mostrarJanela() {
  if (!janela_) return;
  gtk_widget_show(janela_);
  gtk_window_deiconify(GTK_WINDOW(janela_));
  gtk_window_present(GTK_WINDOW(janela_));
}

void Aplicativo::mostrarIconeDaBandeja(bool visivel) {
  if (bandeja_) bandeja_->definirVisivel(visivel);
}

void Aplicativo::verificarOrtografia(bool ligada) {
  if (contexto_) definirOrtografia(contexto_, ligada);
}

void Aplicativo::aplicarZoom(int porcento) {
  if (contexto_) definirZoom(contexto_, porcento);
}

void Aplicativo::mostrarNaoLidas(std::int64_t total, const std::string& dica) {
  if (janela_) mostrarContagemNoLauncher(total);
  if (bandeja_) bandeja_->definirDica(dica);
}

Resultado<void> Aplicativo::arrastarJanela(int x, int y, int botao) {
  if (!janela_ || !gtk_widget_get_visible(janela_)) return falha("Não há janela para arrastar.");
  // The window keeps its decorations; the page's drag region only hands the move over to the window manager.
  gtk_window_begin_move_drag(GTK_WINDOW(janela_), botao, x, y, gtk_get_current_event_time());
  return {};
}

void Aplicativo::escolherArquivos(const std::vector<FiltroDeArquivos>& filtros, ArquivosEscolhidos escolhidos) {
  if (!janela_) {
    escolhidos(falha("Não há janela para escolher arquivos."));
    return;
  }
  // Titled as the button that opens it.
  GtkFileChooserNative* dialogo = gtk_file_chooser_native_new("Mandar foto, vídeo ou documento", GTK_WINDOW(janela_),
                                                              GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", "_Cancelar");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialogo), TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialogo), TRUE);
  for (const auto& filtro : filtros) gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialogo), filtroDoGtk(filtro));
  // The callback lives until the dialog answers; a dialog still open at exit goes with the process.
  auto* pendente = new ArquivosEscolhidos(std::move(escolhidos));
  g_signal_connect(dialogo, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint resposta, gpointer dados) {
                     std::unique_ptr<ArquivosEscolhidos> responder(static_cast<ArquivosEscolhidos*>(dados));
                     std::vector<std::string> caminhos;
                     if (resposta == GTK_RESPONSE_ACCEPT) {
                       GSList* lista = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                       for (GSList* item = lista; item; item = item->next) {
                         caminhos.emplace_back(static_cast<char*>(item->data));
                         g_free(item->data);
                       }
                       g_slist_free(lista);
                     }
                     g_object_unref(d);
                     (*responder)(std::move(caminhos));
                   }),
                   pendente);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialogo));
}

void Aplicativo::escolherDestino(const PedidoDeDestino& pedido, DestinoEscolhido escolhido) {
  if (!janela_) {
    escolhido(falha("Não há janela para salvar arquivos."));
    return;
  }
  mostrarDialogoDeSalvar(GTK_WINDOW(janela_), pedido, std::move(escolhido));
}

void Aplicativo::confirmar(const std::string& pergunta, const std::string& acao, Confirmado respondido) {
  if (!janela_) {
    respondido(falha("Não há janela para perguntar."));
    return;
  }
  mostrarConfirmacao(GTK_WINDOW(janela_), pergunta, acao, std::move(respondido));
}

void Aplicativo::copiarImagem(const std::filesystem::path& arquivo, ImagemCopiada copiada) {
  if (!janela_) {
    copiada(falha("Não há janela para copiar a foto."));
    return;
  }
  // A phone's photo takes a while to decode: the pool does it, and the main loop, which owns the clipboard, copies.
  pool_->enviar([arquivo, copiada = std::move(copiada)]() mutable {
    auto imagem = std::make_shared<Resultado<Imagem>>(lerImagem(arquivo));
    noLacoPrincipal([imagem, copiada = std::move(copiada)] {
      if (!*imagem) {
        copiada(falha(imagem->error()));
        return;
      }
      copiarParaAreaDeTransferencia(imagem->value().get());
      copiada({});
    });
  });
}

IdDeNotificacao Aplicativo::notificar(Notificacao notificacao) {
  return notificacoes_ ? notificacoes_->mostrar(std::move(notificacao)) : 0;
}

void Aplicativo::retirarNotificacao(IdDeNotificacao id) {
  if (notificacoes_) notificacoes_->retirar(id);
}

void Aplicativo::sair(int codigo) {
  if (saindo_) return;
  saindo_ = true;
  codigoDeSaida_ = codigo;
  encerrarLaco();
}

Resultado<void> Aplicativo::reiniciar() {
  if (saindo_) return {};
  saindo_ = true;
  reiniciando_ = true;
  encerrarLaco();
  return {};
}

void Aplicativo::liberarNomeUnico() {
  // A driven instance never took the name.
  GDBusConnection* conexao = g_application_get_dbus_connection(G_APPLICATION(gtk_));
  if (automacao_ || !conexao) return;
  // Synchronously: the new program asks for the name at once, and would find it still held and hand its launch
  // to this process, which is going away.
  GError* erro = nullptr;
  GVariant* resposta = g_dbus_connection_call_sync(
      conexao, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", std::string(configuracoes::identificador).c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &erro);
  if (resposta) {
    g_variant_unref(resposta);
  } else {
    std::fprintf(stderr, "não deu para liberar o nome do Dovuro Zezirezov na sessão: %s\n", erro->message);
    g_error_free(erro);
  }
  g_dbus_connection_flush_sync(conexao, nullptr, nullptr);
}

int Aplicativo::trocarDePrograma() {
  const auto programa = composicao_.executavelDoReinicio();
  std::vector<char*> argv;
  for (auto& argumento : argumentos_) argv.push_back(argumento.data());
  argv.push_back(nullptr);
  // What this process opened (the store, sockets, the bus) is no business of the new program's.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(programa.c_str(), argv.data());
  std::fprintf(stderr, "não deu para reiniciar o Dovuro Zezirezov (%s): %s\n", programa.c_str(), std::strerror(errno));
  return 1;
}

void Aplicativo::encerrarLaco() {
  // Let the current main-loop turn finish first, so the command that asked for this still gets its answer.
  g_idle_add(
      [](gpointer dados) -> gboolean {
        g_application_quit(G_APPLICATION(static_cast<Aplicativo*>(dados)->gtk_));
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace dz::shell
