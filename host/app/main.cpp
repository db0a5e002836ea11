// Dovuro Zezirezov: the desktop app.
#include <cstdlib>

#include "app/encerramento.hpp"
#include "app/tabela_de_servicos.hpp"
#include "base/estado.hpp"
#include "desktop/preferencias.hpp"
#include "shell/linux/aplicativo.hpp"

int main(int argc, char** argv) {
  // Some GPU drivers leave the web view blank with the DMA-BUF renderer; a user's own choice still wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  dz::Estado estado;
  dz::shell::Aplicativo app(
      estado, {.tabela = dz::tabelaCompleta, .encerrarTrabalho = dz::encerrarTrabalho, .preferencias = [] {
                 const auto prefs = dz::desktop::lerPreferencias();
                 return dz::shell::PreferenciasDaJanela{prefs.abrirEscondido, prefs.fecharEsconde, prefs.iconeBandeja};
               }});
  return app.executar(argc, argv);
}
