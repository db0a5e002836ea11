#include "app/tabela_de_servicos.hpp"

#include <algorithm>
#include <cstdint>

#include "app/tabela_de_comandos.hpp"
#include "base/configuracoes.hpp"
#include "net/servico_http.hpp"
#include "shell/linux/abridor.hpp"

namespace dz {

namespace {

Resultado<Json> informacoesDoApp(Contexto&, const Chamada&) {
  return Json{{"nome", configuracoes::nomeDoProduto},
              {"versao", configuracoes::versao},
              {"servidor", configuracoes::origemDoServidor()}};
}

Resultado<Json> abrirEndereco(Contexto&, const Chamada& chamada) {
  if (auto aberto = shell::abrirEndereco(chamada.args.at("endereco").get<std::string>()); !aberto)
    return std::unexpected(aberto.error());
  return nullptr;
}

// X11 knows mouse buttons 1 to 5 (left, middle, right, wheel up, wheel down); 8 and 9 are the side buttons.
constexpr std::int64_t maiorBotao = 9;

Resultado<Json> arrastarJanela(Contexto& contexto, const Chamada& chamada) {
  const auto& args = chamada.args;
  const auto botao = args.at("botao").get<std::int64_t>();
  if (botao < 1 || botao > maiorBotao) return falha("Botão do mouse inválido.");
  const auto coordenada = [&](const char* nome) {
    return static_cast<int>(std::clamp<std::int64_t>(args.at(nome).get<std::int64_t>(), INT32_MIN, INT32_MAX));
  };
  if (auto arrastou = contexto.plataforma.arrastarJanela(coordenada("x"), coordenada("y"), static_cast<int>(botao));
      !arrastou)
    return std::unexpected(arrastou.error());
  return nullptr;
}

}  // namespace

std::vector<Comando> tabelaDeServicos() {
  return {
      {"shell/app", {}, Modo::sincrono, informacoesDoApp},
      net::comandoHttp(),
      {"shell/http_abortar", net::argumentosDoAbortar(), Modo::sincrono, net::servicoHttpAbortar},
      {"shell/abrir", {{"endereco", tipos::texto}}, Modo::sincrono, abrirEndereco},
      {"shell/arrastar_janela",
       {{"x", tipos::inteiro}, {"y", tipos::inteiro}, {"botao", tipos::inteiro}},
       Modo::sincrono,
       arrastarJanela},
  };
}

std::vector<Comando> tabelaCompleta() {
  auto tabela = tabelaDeComandos();
  for (auto& servico : tabelaDeServicos()) tabela.push_back(std::move(servico));
  return tabela;
}

}  // namespace dz
