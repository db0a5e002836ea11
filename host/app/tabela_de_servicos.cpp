#include "app/tabela_de_servicos.hpp"

#include "app/configuracoes.hpp"
#include "app/tabela_de_comandos.hpp"
#include "net/servico_http.hpp"

namespace dz {

namespace {

Resultado<Json> informacoesDoApp(Contexto&, const Chamada&) {
  return Json{{"nome", configuracoes::nomeDoProduto},
              {"versao", configuracoes::versao},
              {"servidor", configuracoes::origemDoServidor()}};
}

}  // namespace

std::vector<Comando> tabelaDeServicos() {
  return {
      {"shell/app", {}, Modo::sincrono, informacoesDoApp},
      net::comandoHttp(),
      {"shell/http_abortar", net::argumentosDoAbortar(), Modo::sincrono, net::servicoHttpAbortar},
  };
}

std::vector<Comando> tabelaCompleta() {
  auto tabela = tabelaDeComandos();
  for (auto& servico : tabelaDeServicos()) tabela.push_back(std::move(servico));
  return tabela;
}

}  // namespace dz
