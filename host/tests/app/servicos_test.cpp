#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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
  void escolherArquivos(const std::vector<FiltroDeArquivos>& filtros, ArquivosEscolhidos escolhidos) override {
    pedidos.push_back(filtros);
    escolhidos(std::vector<std::string>{"/home/ana/Fotos/praia.jpg", "/home/ana/nota fiscal.pdf"});
  }
  std::optional<Arrasto> arrasto;
  std::vector<std::vector<FiltroDeArquivos>> pedidos;
};

// Calls the service as the dispatcher would, through whichever handler it has, and answers what it answered.
Resultado<Json> chamarServico(Plataforma& plataforma, std::string_view nome, Json args) {
  const auto tabela = tabelaDeServicos();
  const auto servico = std::ranges::find(tabela, nome, &Comando::nome);
  if (servico == tabela.end()) return falha("sem o serviço");
  Estado estado;
  Contexto contexto{estado, plataforma};
  if (!servico->iniciar) return servico->executar(contexto, Chamada{std::move(args)});
  std::optional<Resultado<Json>> resposta;
  servico->iniciar(contexto, Chamada{std::move(args)}, [&](Resultado<Json> r) { resposta = std::move(r); });
  return resposta.value_or(falha("sem resposta"));
}

TEST(ServicoEscolherArquivos, HandsTheFiltersToTheDialogAndAnswersTheChosenPaths) {
  PlataformaComJanela plataforma;
  const Json filtros = Json::array(
      {{{"nome", "Fotos e vídeos"}, {"extensoes", {"jpg", "mp4"}}}, {{"nome", "Documentos"}, {"extensoes", {"pdf"}}}});
  EXPECT_EQ(chamarServico(plataforma, "shell/escolher_arquivos", {{"filtros", filtros}}),
            Json({"/home/ana/Fotos/praia.jpg", "/home/ana/nota fiscal.pdf"}));
  ASSERT_EQ(plataforma.pedidos.size(), 1u);
  ASSERT_EQ(plataforma.pedidos[0].size(), 2u);
  EXPECT_EQ(plataforma.pedidos[0][0].nome, "Fotos e vídeos");
  EXPECT_EQ(plataforma.pedidos[0][0].extensoes, (std::vector<std::string>{"jpg", "mp4"}));

  // An extension that would be a pattern of its own never reaches the dialog.
  for (const Json& ruim :
       {Json::array({{{"nome", "x"}, {"extensoes", {"*"}}}}), Json::array({{{"nome", "x"}, {"extensoes", {"[pj]pg"}}}}),
        Json::array({{{"nome", "x"}, {"extensoes", {""}}}}), Json::array({{{"nome", 1}}}), Json::array({"jpg"})}) {
    EXPECT_EQ(chamarServico(plataforma, "shell/escolher_arquivos", {{"filtros", ruim}}),
              falha("Filtro de arquivos inválido."))
        << ruim.dump();
  }
  EXPECT_EQ(plataforma.pedidos.size(), 1u);

  teste::PlataformaDeTeste semJanela;
  EXPECT_EQ(chamarServico(semJanela, "shell/escolher_arquivos", {{"filtros", filtros}}),
            falha("Não há janela para escolher arquivos."));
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
