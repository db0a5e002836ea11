/*
 * Rebuilds the web view's context menu each time WebKit is about to show it. The signal handler
 * first decides from the hit test whether a menu is due, then the old items are translated into
 * the app's own actions, itensDoMenu picks the new list from them, and that list is translated
 * back into WebKit items in the same menu object. No state is kept between two openings.
 */
#include "shell/linux/menu_de_contexto.hpp"

#include <vector>

#include "shell/itens_do_menu.hpp"

namespace dz::shell {

namespace {

// Separators are tested first because the switch has no case for them: they would come out as
// another action.
AcaoDoMenu acaoDe(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return AcaoDoMenu::separador;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      return AcaoDoMenu::sugestao;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return AcaoDoMenu::aprender;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return AcaoDoMenu::recortar;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return AcaoDoMenu::copiar;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return AcaoDoMenu::colar;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return AcaoDoMenu::selecionarTudo;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return AcaoDoMenu::inspecionar;
    default:
      return AcaoDoMenu::outra;
  }
}

// Not a full inverse of acaoDe: sugestao, separador and outra fall to NO_ACTION, so refazer must
// append separators and reused items by other means.
WebKitContextMenuAction acaoDoWebKit(AcaoDoMenu acao) {
  switch (acao) {
    case AcaoDoMenu::aprender:
      return WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING;
    case AcaoDoMenu::recortar:
      return WEBKIT_CONTEXT_MENU_ACTION_CUT;
    case AcaoDoMenu::copiar:
      return WEBKIT_CONTEXT_MENU_ACTION_COPY;
    case AcaoDoMenu::colar:
      return WEBKIT_CONTEXT_MENU_ACTION_PASTE;
    case AcaoDoMenu::selecionarTudo:
      return WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
    case AcaoDoMenu::inspecionar:
      return WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT;
    default:
      return WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  }
}

/// Replaces WebKit's items by the app's, keeping WebKit's own suggestion items and actions.
void refazer(WebKitContextMenu* menu, bool ortografia, bool depurar) {
  std::vector<WebKitContextMenuItem*> doWebKit;
  std::vector<AcaoDoMenu> acoes;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    // Our own reference keeps the item alive once remove_all drops the menu's.
    doWebKit.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item->data)));
    acoes.push_back(acaoDe(doWebKit.back()));
  }
  webkit_context_menu_remove_all(menu);
  // `original` is an index into doWebKit, which runs parallel to acoes: with a guess, a separator
  // and Copy collected, 0 puts back the guess itself, word included.
  for (const auto& item : itensDoMenu(acoes, ortografia, depurar)) {
    if (item.original)
      webkit_context_menu_append(menu, doWebKit[*item.original]);
    else if (item.acao == AcaoDoMenu::separador)
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    else
      webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                           acaoDoWebKit(item.acao), item.rotulo.c_str()));
  }
  for (WebKitContextMenuItem* item : doWebKit) g_object_unref(item);
}

gboolean aoPedirMenu(WebKitWebView* visao, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* alvo, gpointer) {
  // Only presence counts: a variable set to an empty text also turns this on.
  const bool depurar = g_getenv("DOVURO_DEPURAR") != nullptr;
  const bool deTexto =
      webkit_hit_test_result_context_is_editable(alvo) || webkit_hit_test_result_context_is_selection(alvo);
  // TRUE tells WebKit to show no menu.
  if (!deTexto && !depurar) return TRUE;
  // WebKit still checks the word under the pointer with its checker off; the switch means no suggestions either.
  refazer(menu, webkit_web_context_get_spell_checking_enabled(webkit_web_view_get_context(visao)), depurar);
  // TRUE keeps an emptied menu from showing as an empty box.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void ligarMenuDeContexto(WebKitWebView* visao) {
  g_signal_connect(visao, "context-menu", G_CALLBACK(aoPedirMenu), nullptr);
}

}  // namespace dz::shell
