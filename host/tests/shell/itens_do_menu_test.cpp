/*
 * Hands itensDoMenu the list of actions WebKit offers and compares the menu it builds with an
 * expected one. Each row of the table at the end becomes its own test: its actions and two flags
 * go in, comoTexto flattens the answer to strings, and a single list comparison covers content,
 * order and separators. A missing, extra or misplaced separator therefore fails as plainly as a
 * wrong item.
 */
#include "shell/itens_do_menu.hpp"

#include <gtest/gtest.h>

namespace dz::shell {
namespace {

using enum AcaoDoMenu;

/// A menu as text: a suggestion by its place among WebKit's items, a separator as "|", the rest by label.
std::vector<std::string> comoTexto(const std::vector<ItemDoMenu>& itens) {
  std::vector<std::string> texto;
  for (const auto& item : itens) {
    // `original` is tested before the action, so an item that keeps its place in WebKit's list
    // prints that place: the second entry of palavraErrada reads "sugestão 1".
    if (item.original)
      texto.push_back("sugestão " + std::to_string(*item.original));
    else if (item.acao == separador)
      texto.emplace_back("|");
    else
      texto.push_back(item.rotulo);
  }
  return texto;
}

struct Caso {
  const char* descricao;
  std::vector<AcaoDoMenu> doWebKit;
  bool depurar;
  std::vector<std::string> esperado;
  // Last and true by default, so a row names it only to switch the spelling check off.
  bool ortografia = true;
};

class ItensDoMenu : public ::testing::TestWithParam<Caso> {};

TEST_P(ItensDoMenu, KeepOnlyTheAppsItemsInItsOrder) {
  const auto& caso = GetParam();
  EXPECT_EQ(comoTexto(itensDoMenu(caso.doWebKit, caso.ortografia, caso.depurar)), caso.esperado);
}

// WebKit's menu over a misspelled word in a field: guesses, ignore, learn, then the editing items and more.
const std::vector<AcaoDoMenu> palavraErrada{sugestao,  sugestao, separador, outra,     aprender,   separador,
                                            recortar,  copiar,   colar,     outra,     separador,  selecionarTudo,
                                            separador, outra,    outra,     separador, inspecionar};
// The same field without a misspelling: no guesses and nothing to learn, so the expected menu
// starts at "Recortar" with no separator before it.
const std::vector<AcaoDoMenu> campo{recortar,  copiar, colar, outra,     separador,  selecionarTudo,
                                    separador, outra,  outra, separador, inspecionar};

// descricao becomes part of the test's name, so it must be unique in this list and hold just ASCII
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, ItensDoMenu,
    ::testing::Values(
        Caso{"palavra_errada",
             palavraErrada,
             false,
             {"sugestão 0", "sugestão 1", "Adicionar ao dicionário", "|", "Recortar", "Copiar", "Colar",
              "Selecionar tudo"}},
        Caso{"palavra_errada_sem_sugestao",
             {outra, separador, outra, aprender, separador, recortar, copiar, colar, selecionarTudo},
             false,
             {"Adicionar ao dicionário", "|", "Recortar", "Copiar", "Colar", "Selecionar tudo"}},
        Caso{"palavra_errada_com_a_verificacao_desligada",
             palavraErrada,
             false,
             {"Recortar", "Copiar", "Colar", "Selecionar tudo"},
             false},
        Caso{"campo", campo, false, {"Recortar", "Copiar", "Colar", "Selecionar tudo"}},
        Caso{"campo_depurando",
             campo,
             true,
             {"Recortar", "Copiar", "Colar", "Selecionar tudo", "|", "Inspecionar elemento"}},
        Caso{"ordem_do_webkit_trocada",
             {selecionarTudo, colar, copiar, recortar},
             false,
             {"Recortar", "Copiar", "Colar", "Selecionar tudo"}},
        Caso{"selecao_fora_de_campo", {copiar, separador, outra, inspecionar}, false, {"Copiar"}},
        Caso{"so_navegacao", {outra, outra, outra, separador, inspecionar}, false, {}},
        Caso{"so_navegacao_depurando", {outra, outra, separador, inspecionar}, true, {"Inspecionar elemento"}},
        Caso{"vazio", {}, true, {}}),
    [](const auto& info) { return std::string(info.param.descricao); });

}  // namespace
}  // namespace dz::shell
