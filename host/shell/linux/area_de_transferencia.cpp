#include "shell/linux/area_de_transferencia.hpp"

#include <gtk/gtk.h>

namespace dz::shell {

Resultado<Imagem> lerImagem(const std::filesystem::path& arquivo) {
  GError* erro = nullptr;
  Imagem lida(gdk_pixbuf_new_from_file(arquivo.c_str(), &erro));
  g_clear_error(&erro);
  if (!lida) return falha(textoNaoCopiou);
  // The viewer shows a phone's photo upright; the copy must paste the same way.
  Imagem emPe(gdk_pixbuf_apply_embedded_orientation(lida.get()));
  if (!emPe) return falha(textoNaoCopiou);
  return emPe;
}

void copiarParaAreaDeTransferencia(GdkPixbuf* imagem) {
  GtkClipboard* area = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_image(area, imagem);
  // Only the PNG form goes to the clipboard manager: storing every form would encode the photo in each of them.
  static const GtkTargetEntry png{const_cast<gchar*>("image/png"), 0, 0};
  gtk_clipboard_set_can_store(area, &png, 1);
  gtk_clipboard_store(area);
}

}  // namespace dz::shell
