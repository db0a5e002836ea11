#pragma once
// What the text menu of a right click holds, worked out from the items WebKit offered, apart from GTK so it can be
// checked on its own.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dz::shell {

/// The items of WebKit's menu the app knows; every other one is `outra`.
enum class AcaoDoMenu { sugestao, aprender, recortar, copiar, colar, selecionarTudo, inspecionar, separador, outra };

struct ItemDoMenu {
  AcaoDoMenu acao;
  /// A suggestion is WebKit's own item, kept as it is: its place among WebKit's items.
  std::optional<std::size_t> original;
  /// The app's label for the others (empty for a separator).
  std::string rotulo;
};

/// With `ortografia`, the suggestions in WebKit's order, then "Adicionar ao dicionário" when WebKit offered to learn
/// the word; then "Recortar", "Copiar", "Colar" and "Selecionar tudo" of those WebKit offered, in that order whatever
/// the locale, with a separator between the groups; with `depurar`, the inspector last. Empty when none of these was
/// offered.
std::vector<ItemDoMenu> itensDoMenu(std::span<const AcaoDoMenu> doWebKit, bool ortografia, bool depurar);

}  // namespace dz::shell
