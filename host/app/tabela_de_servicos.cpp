#include "app/tabela_de_servicos.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Only letters and digits: an extension becomes a pattern of the dialog, where other characters have meanings.
bool extensaoSimples(const Json& extensao) {
  if (!extensao.is_string()) return false;
  const auto& texto = extensao.get_ref<const std::string&>();
  return !texto.empty() && std::ranges::all_of(texto, [](char c) { return g_ascii_isalnum(c); });
}

Resultado<std::vector<FiltroDeArquivos>> lerFiltros(const Json& lista) {
  std::vector<FiltroDeArquivos> filtros;
  for (const auto& item : lista) {
    const auto nome = item.is_object() ? item.find("nome") : item.end();
    const auto extensoes = item.is_object() ? item.find("extensoes") : item.end();
    if (!item.is_object() || nome == item.end() || !nome->is_string() || extensoes == item.end() ||
        !extensoes->is_array() || !std::ranges::all_of(*extensoes, extensaoSimples))
      return falha("Filtro de arquivos inválido.");
    FiltroDeArquivos filtro{nome->get<std::string>(), {}};
    for (const auto& extensao : *extensoes) filtro.extensoes.push_back(extensao.get<std::string>());
    filtros.push_back(std::move(filtro));
  }
  return filtros;
}

void escolherArquivos(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  auto filtros = lerFiltros(chamada.args.at("filtros"));
  if (!filtros) {
    concluir(std::unexpected(filtros.error()));
    return;
  }
  contexto.plataforma.escolherArquivos(*filtros, [concluir](Resultado<std::vector<std::string>> escolhidos) {
    if (!escolhidos) {
      concluir(std::unexpected(escolhidos.error()));
      return;
    }
    concluir(Json(*escolhidos));
  });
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
      {.nome = "shell/escolher_arquivos", .argumentos = {{"filtros", tipos::lista}}, .iniciar = escolherArquivos},
  };
}

std::vector<Comando> tabelaCompleta() {
  auto tabela = tabelaDeComandos();
  for (auto& servico : tabelaDeServicos()) tabela.push_back(std::move(servico));
  return tabela;
}

}  // namespace dz
