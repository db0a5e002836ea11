#include "media/transferencias.hpp"

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "media/disco.hpp"
#include "media/pasta_de_midia.hpp"
#include "net/cliente_http.hpp"

namespace dz::midia {

namespace fs = std::filesystem;

namespace {

constexpr int transferenciasPorChamada = 3;
constexpr const char* textoSumiu = "O arquivo não está mais neste computador.";
constexpr const char* textoSemConexao = "Sem conexão para enviar o arquivo.";

std::optional<std::string> textoDoCampo(const Json& registro, const char* nome) {
  const auto achado = registro.find(nome);
  if (achado == registro.end() || !achado->is_string()) return std::nullopt;
  return achado->get<std::string>();
}

struct Tarefa {
  std::string id;
  std::string mime;
  std::optional<std::string> url;
  std::optional<std::string> miniatura;
  std::optional<Json> resposta;  // none when the task failed abnormally
};

void executar(const fs::path& pasta, Tarefa& tarefa) {
  const auto arquivo = caminhoDaMidia(pasta, tarefa.id, tarefa.mime, false);
  const auto miniatura = caminhoDaMidia(pasta, tarefa.id, tarefa.mime, true);
  if (tarefa.url && !noDisco(*arquivo)) baixarParaArquivo(*tarefa.url, *arquivo);
  if (tarefa.miniatura && !noDisco(*miniatura)) baixarParaArquivo(*tarefa.miniatura, *miniatura);
  tarefa.resposta = arquivoLocal(pasta, tarefa.id, tarefa.mime);
}

}  // namespace

bool baixarParaArquivo(const std::string& url, const fs::path& alvo) {
  const auto resposta = net::baixar(url);
  if (!resposta || resposta->status < 200 || resposta->status > 299) return false;
  const fs::path parcial = caminhoParcial(alvo);
  if (!gravarBytes(parcial, resposta->corpo)) return false;
  std::error_code erro;
  fs::rename(parcial, alvo, erro);
  return !erro;
}

Resultado<Json> midiaBaixar(Contexto& contexto, const Chamada& chamada) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return falha(pasta.error());
  std::error_code ignorado;
  fs::create_directories(*pasta, ignorado);  // a failure shows as downloads that fail

  std::vector<Tarefa> tarefas;
  for (const auto& pedido : chamada.args.at("pedidos")) {
    auto id = pedido.at("id").get<std::string>();
    if (!idAceito(id)) continue;
    tarefas.push_back({std::move(id), pedido.at("mimeType").get<std::string>(), textoDoCampo(pedido, "url"),
                       textoDoCampo(pedido, "thumbnailUrl"), std::nullopt});
  }
  // Each of up to three workers holds one permit for the whole of every task it takes, so at most three
  // attachments of this call transfer at once; other calls have their own.
  std::atomic<std::size_t> proxima = 0;
  {
    std::vector<std::jthread> trabalhadores;
    const auto quantos = std::min<std::size_t>(transferenciasPorChamada, tarefas.size());
    for (std::size_t i = 0; i < quantos; ++i)
      trabalhadores.emplace_back([&] {
        for (std::size_t j; (j = proxima++) < tarefas.size();) {
          try {
            executar(*pasta, tarefas[j]);
          } catch (...) {
            tarefas[j].resposta.reset();
          }
        }
      });
  }
  Json resposta = Json::object();
  for (auto& tarefa : tarefas)
    if (tarefa.resposta) resposta[tarefa.id] = std::move(*tarefa.resposta);
  return resposta;
}

Resultado<Json> midiaSubir(Contexto& contexto, const Chamada& chamada) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return falha(pasta.error());
  const auto& args = chamada.args;
  const auto arquivo = caminhoDaMidia(*pasta, args.at("id").get<std::string>(), args.at("mime").get<std::string>(),
                                      args.at("miniatura").get<bool>());
  if (!arquivo) return falha(textoArquivoInvalido);
  auto bytes = lerBytes(*arquivo);
  if (!bytes) return falha(textoSumiu);

  net::Pedido pedido;
  pedido.metodo = args.at("metodo").get<std::string>();
  if (!net::metodoValido(pedido.metodo)) pedido.metodo = "PUT";
  pedido.url = args.at("url").get<std::string>();
  for (const auto& [nome, valor] : args.at("cabecalhos").items()) pedido.cabecalhos.emplace_back(nome, valor);
  pedido.corpo = std::move(*bytes);
  const auto resposta = net::enviar(pedido);
  // The storage's verdict is its status; a body cut short after the status arrived does not change it.
  long status = 0;
  if (resposta)
    status = resposta->status;
  else if (resposta.error().tipo == net::TipoDeFalha::corpo)
    status = resposta.error().status;
  else
    return falha(textoSemConexao);
  if (status < 200 || status > 299) return falha("O envio do arquivo falhou (" + std::to_string(status) + ").");
  return nullptr;
}

}  // namespace dz::midia
