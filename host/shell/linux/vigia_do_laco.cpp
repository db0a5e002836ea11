// An opt-in watch on the GTK main loop for the soak benchmark (bench/app/soak.mts). With DOVURO_VIGIA_DO_LACO naming
// a file, a high-priority timer asks to run every 5 ms; whatever holds the loop makes it run late, and once a second
// the longest it ran late in that second is appended to the file as "<wall-clock ms> <late µs>". It installs itself
// before main from a static object, so the app's code calls nothing; without the variable it does nothing at all.
#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr guint intervaloMs = 5;

struct Vigia {
  FILE* arquivo;
  gint64 ultimaVolta = 0;  // monotonic µs; 0 until the loop first runs the timer (startup is not the loop's work)
  gint64 inicioDoSegundo = 0;
  gint64 maiorAtraso = 0;
};

gboolean volta(gpointer dados) {
  auto& vigia = *static_cast<Vigia*>(dados);
  const gint64 agora = g_get_monotonic_time();
  if (vigia.ultimaVolta == 0) {
    vigia.ultimaVolta = vigia.inicioDoSegundo = agora;
    return G_SOURCE_CONTINUE;
  }
  vigia.maiorAtraso = std::max(vigia.maiorAtraso, agora - vigia.ultimaVolta - gint64{intervaloMs} * 1000);
  vigia.ultimaVolta = agora;
  if (agora - vigia.inicioDoSegundo >= G_USEC_PER_SEC) {
    std::fprintf(vigia.arquivo, "%lld %lld\n", static_cast<long long>(g_get_real_time() / 1000),
                 static_cast<long long>(vigia.maiorAtraso));
    std::fflush(vigia.arquivo);
    vigia.inicioDoSegundo = agora;
    vigia.maiorAtraso = 0;
  }
  return G_SOURCE_CONTINUE;
}

bool instalarSePedido() {
  const char* caminho = g_getenv("DOVURO_VIGIA_DO_LACO");
  if (!caminho || !*caminho) return false;
  FILE* arquivo = std::fopen(caminho, "a");
  if (!arquivo) return false;
  // Lives as long as the process: the timer never stops.
  g_timeout_add_full(G_PRIORITY_HIGH, intervaloMs, volta, new Vigia{.arquivo = arquivo}, nullptr);
  return true;
}

[[maybe_unused]] const bool instalado = instalarSePedido();

}  // namespace
