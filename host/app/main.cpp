// Dovuro Zezirezov: the desktop app.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/encerramento.hpp"
#include "app/tabela_de_servicos.hpp"
#include "atualizacao/lancador.hpp"
#include "base/configuracoes.hpp"
#include "base/estado.hpp"
#include "base/versao.hpp"
#include "desktop/preferencias.hpp"
#include "shell/linux/aplicativo.hpp"

int main(int argc, char** argv) {
  // This program's own version, whatever newer one is installed: what packaging and tests ask of a binary.
  if (std::find(argv + 1, argv + argc, std::string_view("--versao")) != argv + argc) {
    std::printf("%.*s\n", static_cast<int>(dz::configuracoes::versao().size()), dz::configuracoes::versao().data());
    return 0;
  }
  // However the app was started, the newest installed version runs.
  if (const auto maisNovo = dz::atualizacao::executavelParaIniciar()) {
    if (char* lancador = ::realpath("/proc/self/exe", nullptr)) {
      setenv(dz::configuracoes::variavelDoLancador, lancador, /*overwrite=*/0);
      std::free(lancador);
    }
    ::execv(maisNovo->c_str(), argv);
    std::fprintf(stderr, "não deu para iniciar a versão instalada %s: %s\n", maisNovo->c_str(), std::strerror(errno));
  }
  // Some GPU drivers leave the web view blank with the DMA-BUF renderer; a user's own choice still wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  dz::Estado estado;
  dz::shell::Aplicativo app(estado, {.tabela = dz::tabelaCompleta,
                                     .encerrarTrabalho = dz::encerrarTrabalho,
                                     .preferencias =
                                         [] {
                                           const auto prefs = dz::desktop::lerPreferencias();
                                           return dz::shell::PreferenciasDaJanela{
                                               prefs.abrirEscondido, prefs.fecharEsconde, prefs.iconeBandeja,
                                               prefs.verificarOrtografia, prefs.zoom};
                                         },
                                     .executavelDoReinicio = dz::atualizacao::executavelDoReinicio});
  return app.executar(argc, argv);
}
