// dovuro-ponte: DOVURO_PONTE_TOKEN=<secret> dovuro-ponte [--porta N]
// Prints "http://127.0.0.1:<port>/" once ready and serves until SIGTERM or SIGINT.
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/encerramento.hpp"
#include "app/tabela_de_servicos.hpp"
#include "base/estado.hpp"
#include "base/plataforma.hpp"
#include "ponte/ponte.hpp"
#include "shell/laco_principal.hpp"

namespace {

// Without a window, quitting the app means ending the server's main loop.
class PlataformaDaPonte final : public dz::Plataforma {
 public:
  explicit PlataformaDaPonte(GMainLoop* laco) : laco_(laco) {}
  // The quit is queued rather than called directly: g_main_loop_run marks the loop as running when
  // it starts, so a quit made before that would be lost, while an idle callback waits until the
  // loop dispatches it. The code is stored first because main reads it once the loop has ended.
  void sair(int codigo) override {
    codigo_ = codigo;
    g_idle_add(
        [](gpointer laco) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(laco));
          return G_SOURCE_REMOVE;
        },
        laco_);
  }
  // No window, no tray, no launcher: nothing shows the preferences or the count here.
  void mostrarIconeDaBandeja(bool) override {}
  void mostrarNaoLidas(std::int64_t, const std::string&) override {}
  int codigo() const { return codigo_; }

 private:
  GMainLoop* laco_;
  int codigo_ = 0;
};

// GLib dispatches this from the main loop, not inside the signal handler, so ordinary calls are
// allowed here. It leaves the exit code as it was: 0 unless sair set another.
gboolean parar(gpointer laco) {
  g_main_loop_quit(static_cast<GMainLoop*>(laco));
  return G_SOURCE_REMOVE;
}

}  // namespace

// Exits with 2 for a missing token or bad arguments, 1 when the port cannot be opened, and
// otherwise with the code given to sair.
int main(int argc, char** argv) {
  const char* token = std::getenv("DOVURO_PONTE_TOKEN");
  if (!token || !*token) {
    std::fprintf(stderr, "dovuro-ponte: defina DOVURO_PONTE_TOKEN com um segredo antes de iniciar\n");
    return 2;
  }
  unsigned porta = 0;
  for (int i = 1; i < argc; ++i) {
    // A trailing --porta without a value fails this test and ends in the usage message.
    if (std::strcmp(argv[i], "--porta") == 0 && i + 1 < argc) {
      char* fim = nullptr;
      const unsigned long lida = std::strtoul(argv[++i], &fim, 10);
      // The whole argument must be numeric: "80a" stops at the 'a' and is refused, as is 70000,
      // which would not fit a port.
      if (*fim != '\0' || lida > 65535) {
        std::fprintf(stderr, "dovuro-ponte: porta inválida: %s\n", argv[i]);
        return 2;
      }
      porta = static_cast<unsigned>(lida);
    } else {
      std::fprintf(stderr, "uso: DOVURO_PONTE_TOKEN=<segredo> dovuro-ponte [--porta N]\n");
      return 2;
    }
  }

  GMainLoop* laco = g_main_loop_new(nullptr, FALSE);
  // Declaration order matters: locals are destroyed in reverse, so the server goes before the
  // dispatcher it refers to, and the dispatcher before the pool, platform and state it was given.
  dz::Estado estado;
  PlataformaDaPonte plataforma(laco);
  dz::PoolDeTarefas pool(4);
  dz::Despachante despachante({estado, plataforma}, dz::tabelaCompleta(), pool, dz::shell::noLacoPrincipal);
  dz::ponte::ServidorPonte servidor(despachante, token);
  const auto ouvindo = servidor.ouvir(porta);
  if (!ouvindo) {
    std::fprintf(stderr, "dovuro-ponte: %s\n", ouvindo.error().c_str());
    return 1;
  }
  g_unix_signal_add(SIGTERM, parar, laco);
  g_unix_signal_add(SIGINT, parar, laco);
  std::printf("http://127.0.0.1:%u/\n", *ouvindo);
  // Output to a pipe is buffered in full, so without the flush a program waiting for the address
  // would not see it while the loop runs.
  std::fflush(stdout);
  g_main_loop_run(laco);
  // Runs while the dispatcher and the pool both still exist, ahead of their destructors.
  dz::encerrarTrabalho(despachante, pool);
  g_main_loop_unref(laco);
  return plataforma.codigo();
}
