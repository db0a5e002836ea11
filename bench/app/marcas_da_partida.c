// Preloaded into the app (LD_PRELOAD) by the cold start's split: appends to the file named by DZ_MARCAS a line per
// event of the start, each with the wall-clock time (ms since the epoch, CLOCK_REALTIME, as vigia_da_tela.c prints):
//   "processo <nome> <ms>": a process of the app started (the host, then the web and network processes, which
//                            inherit the preload);
//   "servido <caminho> <ms>": the host answered a request of its app:// or ipc:// scheme;
//   "banco <arquivo> <ms> <ms>": sqlite3_open_v2 called and returned;
//   "chamada <id> <caminho> <ms>": a command reached the host over the page's message handler;
//   "resposta <id> <ms>": the host handed the command's answer back (the id pairs it with its call).
// The host is left as it is: the handler is wrapped where it is connected, and the rest where it is called.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <glib-object.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double agoraMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void anotar(const char* formato, ...) __attribute__((format(printf, 1, 2)));
static void anotar(const char* formato, ...) {
  static int arquivo = -2;
  if (arquivo == -2) {
    const char* nome = getenv("DZ_MARCAS");
    arquivo = nome ? open(nome, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }
  if (arquivo < 0) return;
  char linha[512];
  va_list args;
  va_start(args, formato);
  const int n = vsnprintf(linha, sizeof linha - 1, formato, args);
  va_end(args);
  if (n <= 0) return;
  const size_t tamanho = (size_t)n < sizeof linha - 1 ? (size_t)n : sizeof linha - 2;
  linha[tamanho] = '\n';
  // One write per line with O_APPEND: the processes' lines never interleave.
  while (write(arquivo, linha, tamanho + 1) < 0 && errno == EINTR) {
  }
}

__attribute__((constructor)) static void aoCarregar(void) {
  char nome[64] = "?";
  FILE* comm = fopen("/proc/self/comm", "r");
  if (comm) {
    if (fgets(nome, sizeof nome, comm)) nome[strcspn(nome, "\n")] = 0;
    fclose(comm);
  }
  anotar("processo %s %.1f", nome, agoraMs());
}

#define REAL(nome) ((__typeof__(&nome))dlsym(RTLD_NEXT, #nome))

typedef gboolean (*Tratador)(gpointer gerente, gpointer mensagem, gpointer resposta, gpointer dados);
static Tratador tratadorOriginal;

static gboolean tratar(gpointer gerente, gpointer mensagem, gpointer resposta, gpointer dados) {
  const double chegou = agoraMs();
  gpointer (*propriedade)(gpointer, const char*) = dlsym(RTLD_DEFAULT, "jsc_value_object_get_property");
  gboolean (*eTexto)(gpointer) = dlsym(RTLD_DEFAULT, "jsc_value_is_string");
  char* (*texto)(gpointer) = dlsym(RTLD_DEFAULT, "jsc_value_to_string");
  char* caminho = NULL;
  if (propriedade && eTexto && texto) {
    gpointer valor = propriedade(mensagem, "caminho");
    if (valor && eTexto(valor)) caminho = texto(valor);
    if (valor) g_object_unref(valor);
  }
  anotar("chamada %p %s %.1f", resposta, caminho ? caminho : "?", chegou);
  g_free(caminho);
  return tratadorOriginal(gerente, mensagem, resposta, dados);
}

gulong g_signal_connect_object(gpointer instancia, const gchar* sinal, GCallback tratador, gpointer objeto,
                               GConnectFlags opcoes) {
  static __typeof__(&g_signal_connect_object) real;
  if (!real) real = REAL(g_signal_connect_object);
  if (sinal && strncmp(sinal, "script-message-with-reply-received::", 36) == 0 && !(opcoes & G_CONNECT_SWAPPED)) {
    tratadorOriginal = (Tratador)tratador;
    tratador = G_CALLBACK(tratar);
  }
  return real(instancia, sinal, tratador, objeto, opcoes);
}

void webkit_script_message_reply_return_value(gpointer resposta, gpointer valor);
void webkit_script_message_reply_return_value(gpointer resposta, gpointer valor) {
  static __typeof__(&webkit_script_message_reply_return_value) real;
  if (!real) real = REAL(webkit_script_message_reply_return_value);
  anotar("resposta %p %.1f", resposta, agoraMs());
  real(resposta, valor);
}

void webkit_uri_scheme_request_finish_with_response(gpointer pedido, gpointer resposta);
void webkit_uri_scheme_request_finish_with_response(gpointer pedido, gpointer resposta) {
  static __typeof__(&webkit_uri_scheme_request_finish_with_response) real;
  if (!real) real = REAL(webkit_uri_scheme_request_finish_with_response);
  const char* (*caminho)(gpointer) = dlsym(RTLD_DEFAULT, "webkit_uri_scheme_request_get_path");
  const char* qual = caminho ? caminho(pedido) : NULL;
  anotar("servido %s %.1f", qual ? qual : "?", agoraMs());
  real(pedido, resposta);
}

int sqlite3_open_v2(const char* arquivo, void** banco, int opcoes, const char* vfs);
int sqlite3_open_v2(const char* arquivo, void** banco, int opcoes, const char* vfs) {
  static __typeof__(&sqlite3_open_v2) real;
  if (!real) real = REAL(sqlite3_open_v2);
  const double inicio = agoraMs();
  const int resultado = real(arquivo, banco, opcoes, vfs);
  const char* barra = arquivo ? strrchr(arquivo, '/') : NULL;
  anotar("banco %s %.1f %.1f", barra ? barra + 1 : (arquivo ? arquivo : "?"), inicio, agoraMs());
  return resultado;
}
