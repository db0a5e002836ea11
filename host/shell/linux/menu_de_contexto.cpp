#include "shell/linux/menu_de_contexto.hpp"

#include <vector>

namespace dz::shell {

namespace {

bool editaTexto(WebKitContextMenuAction acao) {
  switch (acao) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    default:
      return false;
  }
}

std::vector<WebKitContextMenuItem*> itensDe(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> itens;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
    itens.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
  return itens;
}

/// Leaves the text-editing items, with a separator only between two groups of them.
void soEdicao(WebKitContextMenu* menu) {
  for (WebKitContextMenuItem* item : itensDe(menu)) {
    if (!webkit_context_menu_item_is_separator(item) && !editaTexto(webkit_context_menu_item_get_stock_action(item)))
      webkit_context_menu_remove(menu, item);
  }
  WebKitContextMenuItem* anterior = nullptr;
  for (WebKitContextMenuItem* item : itensDe(menu)) {
    const bool sobra =
        webkit_context_menu_item_is_separator(item) && (!anterior || webkit_context_menu_item_is_separator(anterior));
    if (sobra)
      webkit_context_menu_remove(menu, item);
    else
      anterior = item;
  }
  if (anterior && webkit_context_menu_item_is_separator(anterior)) webkit_context_menu_remove(menu, anterior);
}

gboolean aoPedirMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* alvo, gpointer) {
  if (!webkit_hit_test_result_context_is_editable(alvo)) return TRUE;
  soEdicao(menu);
  // TRUE keeps an emptied menu from showing as an empty box.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void ligarMenuDeContexto(WebKitWebView* visao) {
  g_signal_connect(visao, "context-menu", G_CALLBACK(aoPedirMenu), nullptr);
}

}  // namespace dz::shell
