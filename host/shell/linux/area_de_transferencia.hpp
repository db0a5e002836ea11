#pragma once
// Pictures onto the system clipboard on GTK: decoding may run on any thread, the clipboard only on the main loop.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <memory>

#include "base/resultado.hpp"

namespace dz::shell {

inline constexpr const char* textoNaoCopiou = "Não deu para copiar";

struct LiberarPixbuf {
  void operator()(GdkPixbuf* imagem) const { g_object_unref(imagem); }
};
using Imagem = std::unique_ptr<GdkPixbuf, LiberarPixbuf>;

/// Decodes the picture in `arquivo` with the installed loaders (JPEG, PNG, GIF's first frame, WebP…), turned upright
/// as its EXIF orientation says, at its own size. Any thread. Failure: "Não deu para copiar".
Resultado<Imagem> lerImagem(const std::filesystem::path& arquivo);

/// Offers `imagem` on the CLIPBOARD selection in every image form GTK knows (PNG among them) and hands it to the
/// clipboard manager, when one runs, so it outlives the app. Main loop thread only.
void copiarParaAreaDeTransferencia(GdkPixbuf* imagem);

}  // namespace dz::shell
