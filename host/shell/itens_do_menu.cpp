/*
 * Sorts the offered items into three groups (spelling, editing, inspector) and joins the non-empty
 * ones into one list. A separator goes in only before a group that follows another, so none comes
 * first, last or twice in a row.
 */
#include "shell/itens_do_menu.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dz::shell {

std::vector<ItemDoMenu> itensDoMenu(std::span<const AcaoDoMenu> doWebKit, bool ortografia, bool depurar) {
  const auto ofereceu = [doWebKit](AcaoDoMenu acao) { return std::ranges::find(doWebKit, acao) != doWebKit.end(); };
  std::vector<std::vector<ItemDoMenu>> grupos(3);

  // The stored index counts all of WebKit's items, not just the suggestions: with recortar then
  // sugestao offered, the suggestion keeps place 1.
  for (std::size_t i = 0; ortografia && i < doWebKit.size(); ++i)
    if (doWebKit[i] == AcaoDoMenu::sugestao) grupos[0].push_back({AcaoDoMenu::sugestao, i, {}});
  if (ortografia && ofereceu(AcaoDoMenu::aprender))
    grupos[0].push_back({AcaoDoMenu::aprender, {}, "Adicionar ao dicionário"});

  for (auto [acao, rotulo] :
       {std::pair{AcaoDoMenu::recortar, "Recortar"}, std::pair{AcaoDoMenu::copiar, "Copiar"},
        std::pair{AcaoDoMenu::colar, "Colar"}, std::pair{AcaoDoMenu::selecionarTudo, "Selecionar tudo"}})
    if (ofereceu(acao)) grupos[1].push_back({acao, {}, rotulo});

  if (depurar && ofereceu(AcaoDoMenu::inspecionar))
    grupos[2].push_back({AcaoDoMenu::inspecionar, {}, "Inspecionar elemento"});

  std::vector<ItemDoMenu> itens;
  for (auto& grupo : grupos) {
    if (grupo.empty()) continue;
    if (!itens.empty()) itens.push_back({AcaoDoMenu::separador, {}, {}});
    std::ranges::move(grupo, std::back_inserter(itens));
  }
  return itens;
}

}  // namespace dz::shell
