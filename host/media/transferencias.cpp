#include "media/transferencias.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/disco.hpp"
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

// Writes the body beside `alvo` and renames it, so the file appears only when complete. A partial file left behind
// by a failure stays, and is fetched again next time.
void gravarCompleto(const fs::path& alvo, std::string_view corpo) {
  const fs::path parcial = caminhoParcial(alvo);
  if (!gravarPrivado(parcial, corpo)) return;
  std::error_code ignorado;
  fs::rename(parcial, alvo, ignorado);
}

// One call of midia_baixar: its attachments, each with the files still to fetch (main file first, then thumbnail).
// Attachments are taken in order by up to three chains at once; a chain fetches one attachment's files one after
// the other. The network part runs on the HTTP client's I/O thread and the file part on the task pool, so a stalled
// server holds no thread of either.
struct Lote : std::enable_shared_from_this<Lote> {
  struct Anexo {
    std::string id;
    std::string mime;
    std::vector<std::pair<std::string, fs::path>> arquivos;  // address, where it goes
  };

  fs::path pasta;
  std::vector<Anexo> anexos;
  std::function<void(std::function<void()>)> emSegundoPlano;
  Concluir concluir;

  std::mutex mutex;
  std::size_t proximo = 0;         // guarded by mutex
  std::size_t ativas = 0;          // guarded by mutex
  Json resposta = Json::object();  // guarded by mutex

  void comecar() {
    std::size_t cadeias = 0;
    {
      std::lock_guard trava(mutex);
      cadeias = ativas = std::min<std::size_t>(transferenciasPorChamada, anexos.size());
    }
    if (cadeias == 0) return concluir(Json::object());
    for (std::size_t i = 0; i < cadeias; ++i) proximoAnexo();
  }

  // Takes the next attachment for a chain, or ends the chain; the last chain to end answers.
  void proximoAnexo() {
    std::unique_lock trava(mutex);
    if (proximo < anexos.size()) {
      const std::size_t indice = proximo++;
      trava.unlock();
      return baixar(indice, 0);
    }
    if (--ativas > 0) return;
    Json completa = std::move(resposta);
    trava.unlock();
    concluir(std::move(completa));
  }

  void baixar(std::size_t indice, std::size_t arquivo) {
    const Anexo& anexo = anexos[indice];
    if (arquivo == anexo.arquivos.size()) {
      return emSegundoPlano([eu = shared_from_this(), indice] {
        const Anexo& feito = eu->anexos[indice];
        Json local = arquivoLocal(eu->pasta, feito.id, feito.mime);
        {
          std::lock_guard trava(eu->mutex);
          eu->resposta[feito.id] = std::move(local);
        }
        eu->proximoAnexo();
      });
    }
    net::Pedido pedido;
    pedido.url = anexo.arquivos[arquivo].first;
    net::enviarSemEsperar(std::move(pedido), [eu = shared_from_this(), indice, arquivo](auto resposta) mutable {
      eu->emSegundoPlano([eu, indice, arquivo, resposta = std::move(resposta)] {
        if (resposta && resposta->status >= 200 && resposta->status <= 299)
          gravarCompleto(eu->anexos[indice].arquivos[arquivo].second, resposta->corpo);
        eu->baixar(indice, arquivo + 1);
      });
    });
  }
};

}  // namespace

void midiaBaixar(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return concluir(falha(pasta.error()));
  (void)criarPastaPrivada(*pasta);  // a failure shows as downloads that fail

  auto lote = std::make_shared<Lote>();
  lote->pasta = *pasta;
  lote->emSegundoPlano = contexto.emSegundoPlano;
  lote->concluir = std::move(concluir);
  for (const auto& pedido : chamada.args.at("pedidos")) {
    auto id = pedido.at("id").get<std::string>();
    if (!idAceito(id)) continue;
    Lote::Anexo anexo{std::move(id), pedido.at("mimeType").get<std::string>(), {}};
    for (const auto& [campo, miniatura] : {std::pair{"url", false}, std::pair{"thumbnailUrl", true}}) {
      const auto url = textoDoCampo(pedido, campo);
      const auto alvo = caminhoDaMidia(*pasta, anexo.id, anexo.mime, miniatura);
      // A file already on disk is never fetched again.
      if (url && alvo && !noDisco(*alvo)) anexo.arquivos.emplace_back(*url, *alvo);
    }
    lote->anexos.push_back(std::move(anexo));
  }
  lote->comecar();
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
