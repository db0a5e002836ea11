#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "apoio/plataforma_de_teste.hpp"
#include "app/tabela_de_servicos.hpp"

namespace dz {
namespace {

struct Arrasto {
  int x, y, botao;
  bool operator==(const Arrasto&) const = default;
};

class PlataformaComJanela : public teste::PlataformaDeTeste {
 public:
  Resultado<void> arrastarJanela(int x, int y, int botao) override {
    arrasto = Arrasto{x, y, botao};
    return {};
  }
  std::optional<Arrasto> arrasto;
};

Resultado<Json> chamarServico(Plataforma& plataforma, std::string_view nome, Json args) {
  const auto tabela = tabelaDeServicos();
  const auto servico = std::ranges::find(tabela, nome, &Comando::nome);
  if (servico == tabela.end()) return falha("sem o serviço");
  Estado estado;
  Contexto contexto{estado, plataforma};
  return servico->executar(contexto, Chamada{std::move(args)});
}

TEST(ServicoArrastarJanela, HandsTheButtonAndScreenPointToTheWindow) {
  PlataformaComJanela plataforma;
  EXPECT_EQ(chamarServico(plataforma, "shell/arrastar_janela", {{"x", 640}, {"y", 12}, {"botao", 1}}), Json(nullptr));
  EXPECT_EQ(plataforma.arrasto, (Arrasto{640, 12, 1}));

  for (int botao : {0, -1, 10}) {
    plataforma.arrasto.reset();
    EXPECT_EQ(chamarServico(plataforma, "shell/arrastar_janela", {{"x", 1}, {"y", 1}, {"botao", botao}}),
              falha("Botão do mouse inválido."))
        << botao;
    EXPECT_FALSE(plataforma.arrasto) << botao;
  }
}

TEST(ServicoArrastarJanela, WithoutAWindowSaysSo) {
  teste::PlataformaDeTeste semJanela;
  EXPECT_EQ(chamarServico(semJanela, "shell/arrastar_janela", {{"x", 1}, {"y", 1}, {"botao", 1}}),
            falha("Não há janela para arrastar."));
}

TEST(ServicoAbrir, RefusesAForeignSchemeBeforeTheSystemSeesIt) {
  teste::PlataformaDeTeste plataforma;
  EXPECT_EQ(chamarServico(plataforma, "shell/abrir", {{"endereco", "file:///etc/passwd"}}),
            falha("Endereço não aceito: só dá para abrir endereços http, https, mailto e tel."));
}

}  // namespace
}  // namespace dz
