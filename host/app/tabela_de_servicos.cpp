/*
 * Builds the table of "shell/" services the page can call and appends it to the command table,
 * which gives the full set of names. Each row ties a name and its declared arguments to a handler.
 * A synchronous handler returns its Json or its error, while one set as `iniciar` receives a
 * `Concluir` and answers through it, directly on an early failure or from the callback it hands to
 * the platform. Handlers read arguments with `at` and a typed `get`, so they depend on the types
 * their rows declare.
 */
#include "app/tabela_de_servicos.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#include "app/tabela_de_comandos.hpp"
#include "atualizacao/servicos.hpp"
#include "base/configuracoes.hpp"
#include "base/pasta_de_dados.hpp"
#include "base/versao.hpp"
#include "files/nome_seguro.hpp"
#include "files/sistema.hpp"
#include "media/pasta_de_midia.hpp"
#include "net/servico_http.hpp"
#include "shell/linux/abridor.hpp"

namespace dz {

namespace {

Resultado<Json> informacoesDoApp(Contexto&, const Chamada&) {
  return Json{{"nome", configuracoes::nomeDoProduto},
              {"versao", configuracoes::versao()},
              {"servidor", configuracoes::origemDoServidor()}};
}

Resultado<Json> abrirEndereco(Contexto&, const Chamada& chamada) {
  if (auto aberto = shell::abrirEndereco(chamada.args.at("endereco").get<std::string>()); !aberto)
    return std::unexpected(aberto.error());
  // JSON null is the success answer of a service that has nothing to report.
  return nullptr;
}

// X11 knows mouse buttons 1 to 5 (left, middle, right, wheel up, wheel down); 8 and 9 are the side buttons.
constexpr std::int64_t maiorBotao = 9;

Resultado<Json> arrastarJanela(Contexto& contexto, const Chamada& chamada) {
  const auto& args = chamada.args;
  const auto botao = args.at("botao").get<std::int64_t>();
  // Checked on the 64-bit value, before the narrowing cast below: 0 and 10 are refused, 1 and 9
  // pass.
  if (botao < 1 || botao > maiorBotao) return falha("Botão do mouse inválido.");
  const auto coordenada = [&](const char* nome) {
    // A coordinate outside the int range is pinned to the nearest end instead of wrapping to an
    // unrelated position: 3000000000 becomes 2147483647.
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
  // The emptiness test is needed because `all_of` is true for an empty string. "png" passes;
  // "tar.gz" and "*" do not. The ASCII test ignores the locale, so accented letters fail too.
  return !texto.empty() && std::ranges::all_of(texto, [](char c) { return g_ascii_isalnum(c); });
}

// All or nothing: one malformed item refuses the whole list. The table only declares a list, so
// the shape of each item is checked here. An empty list gives no filters, and an item with an
// empty "extensoes" is accepted.
Resultado<std::vector<FiltroDeArquivos>> lerFiltros(const Json& lista) {
  std::vector<FiltroDeArquivos> filtros;
  for (const auto& item : lista) {
    const auto nome = item.is_object() ? item.find("nome") : item.end();
    const auto extensoes = item.is_object() ? item.find("extensoes") : item.end();
    // The order matters: for a non-object both iterators are `end()`, and each is compared with
    // `end()` before it is dereferenced.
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
    // A handler of this kind has no return value, so each early exit has to call `concluir` first
    // or the call would end without an answer.
    concluir(std::unexpected(filtros.error()));
    return;
  }
  // `concluir` is captured by copy, since a reference to this function's parameter would dangle if
  // the callback ran after the return.
  contexto.plataforma.escolherArquivos(*filtros, [concluir](Resultado<std::vector<std::string>> escolhidos) {
    if (!escolhidos) {
      concluir(std::unexpected(escolhidos.error()));
      return;
    }
    concluir(Json(*escolhidos));
  });
}

// Absent counts as null, as for the bridge's other optional arguments.
const TipoDeArgumento objetoOuNulo{"um objeto ou null",
                                   [](const Json* v) { return !v || v->is_null() || v->is_object(); }};

void escolherDestino(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  // The proposed name is a sender's text: made one plain path component, it cannot point the dialog elsewhere.
  PedidoDeDestino pedido{arquivos::nomeSeguro(chamada.args.at("nome").get_ref<const std::string&>()), {}, {}};
  // An absent "filtro" and a null one both leave `pedido.filtro` as it was initialized.
  if (const auto filtro = chamada.args.find("filtro"); filtro != chamada.args.end() && !filtro->is_null()) {
    // Wrapping the single filter in a list reuses the checks of `lerFiltros`. One item in means
    // exactly one out on success, which is what makes `front()` below valid.
    auto lido = lerFiltros(Json::array({*filtro}));
    if (!lido) {
      concluir(std::unexpected(lido.error()));
      return;
    }
    pedido.filtro = std::move(lido->front());
  }
  std::error_code erro;
  // The `error_code` overload turns a missing or unreadable folder into false instead of an
  // exception; `pedido.pasta` then stays empty.
  if (auto downloads = arquivos::lugarDosDownloads(); std::filesystem::is_directory(downloads, erro))
    pedido.pasta = std::move(downloads);
  contexto.plataforma.escolherDestino(pedido, [concluir](Resultado<std::optional<std::string>> escolhido) {
    if (!escolhido) {
      concluir(std::unexpected(escolhido.error()));
      return;
    }
    // Two layers: the outer result carries a failure, the inner optional says whether there is a
    // destination. Having none is a success and reaches the page as null.
    concluir(*escolhido ? Json(**escolhido) : Json(nullptr));
  });
}

// Answers first: the platform restarts once this main-loop turn, which hands the answer back, is over.
Resultado<Json> reiniciar(Contexto& contexto, const Chamada&) {
  if (auto reiniciando = contexto.plataforma.reiniciar(); !reiniciando) return std::unexpected(reiniciando.error());
  return nullptr;
}

constexpr const char* textoFotoIndisponivel = "A foto não está mais disponível no servidor.";

void copiarImagem(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  const auto& id = chamada.args.at("id").get_ref<const std::string&>();
  // The id comes from the page, so it is checked before it takes part in the search for a file on
  // disk.
  if (!midia::idAceito(id)) {
    concluir(falha(midia::textoArquivoInvalido));
    return;
  }
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) {
    concluir(std::unexpected(pasta.error()));
    return;
  }
  const auto foto = midia::fotoNoDisco(*pasta, id);
  if (!foto) {
    concluir(falha(textoFotoIndisponivel));
    return;
  }
  contexto.plataforma.copiarImagem(*foto, [concluir](Resultado<void> copiada) {
    // `Resultado<Json>` is spelled out because the two branches of the conditional need a common
    // type.
    concluir(copiada ? Resultado<Json>(nullptr) : std::unexpected(copiada.error()));
  });
}

void confirmar(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  contexto.plataforma.confirmar(chamada.args.at("texto").get<std::string>(), chamada.args.at("acao").get<std::string>(),
                                [concluir](Resultado<bool> resposta) {
                                  // `resposta` tests whether there was an answer at all and
                                  // `*resposta` is the answer itself, so a "no" reaches the page
                                  // as false, not as an error.
                                  concluir(resposta ? Resultado<Json>(*resposta) : std::unexpected(resposta.error()));
                                });
}

}  // namespace

// The argument names here must match the keys the handlers read: `at` throws on a missing key, so
// a rename has to be made in both places. Rows that set `iniciar` use named fields and leave the
// mode at its default.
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
      {.nome = "shell/escolher_destino",
       .argumentos = {{"nome", tipos::texto}, {"filtro", objetoOuNulo}},
       .iniciar = escolherDestino},
      {.nome = "shell/copiar_imagem", .argumentos = {{"id", tipos::texto}}, .iniciar = copiarImagem},
      {.nome = "shell/confirmar",
       .argumentos = {{"texto", tipos::texto}, {"acao", tipos::texto}},
       .iniciar = confirmar},
      atualizacao::comandoProcurar(),
      atualizacao::comandoInstalar(),
      {"shell/reiniciar", {}, Modo::sincrono, reiniciar},
  };
}

std::vector<Comando> tabelaCompleta() {
  auto tabela = tabelaDeComandos();
  // The range-for keeps the returned temporary alive for the whole loop, so its rows can be moved
  // out. Services follow the commands, in table order.
  for (auto& servico : tabelaDeServicos()) tabela.push_back(std::move(servico));
  return tabela;
}

}  // namespace dz
