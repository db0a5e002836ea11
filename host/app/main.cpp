// Dovuro Zezirezov: the desktop app.
#include <cstdlib>

#include "base/estado.hpp"
#include "shell/linux/aplicativo.hpp"

int main(int argc, char** argv) {
  // Some GPU drivers leave the web view blank with the DMA-BUF renderer; a user's own choice still wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/0);
  dz::Estado estado;
  dz::shell::Aplicativo app(estado);
  return app.executar(argc, argv);
}
