// History import benchmark: a 100 000-message archive downloaded from loopback and imported into a fresh store,
// each phase beside a floor measured in the same run on the same bytes.
//
//   bench_historico [--mensagens N] [--conversas N] [--pasta DIR]
//
// phases   download (the host's HTTP client from a loopback server), open (decrypt + inflate + parse + checks),
//          database (the one-transaction merge), total = importar_historico end to end.
// floors   libsodium decrypt of the same archive, zlib inflate of the same gzip stream, a JSON parse of the same
//          document, the raw upsert of the same rows by one prepared statement in one transaction (same schema and
//          pragmas, values computed beforehand), and the same loopback GET.
// target   total <= 1.5 x the sum of the floors.
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "apoio/gzip.hpp"
#include "apoio/plataforma_de_teste.hpp"
#include "apoio/servidor_http.hpp"
#include "base/estado.hpp"
#include "net/cliente_http.hpp"
#include "piso_do_banco.hpp"
#include "store/abertura.hpp"
#include "store/historico.hpp"
#include "store/registros.hpp"

namespace {

using dz::teste::gzip;

using dz::Json;
using Relogio = std::chrono::steady_clock;
namespace fs = std::filesystem;

volatile std::size_t sumidouro = 0;

template <class F>
double medir(F&& f) {
  const auto inicio = Relogio::now();
  f();
  return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
}

void exigir(bool condicao, const std::string& texto) {
  if (condicao) return;
  std::fprintf(stderr, "falhou: %s\n", texto.c_str());
  std::exit(1);
}

const char* palavras[] = {"bom",  "dia",      "amanhã", "reunião", "projeto", "casa",  "trabalho", "almoço",
                          "café", "obrigado", "certo",  "vamos",   "depois",  "agora", "hoje",     "semana"};

Json documento(std::int64_t mensagens, int conversas) {
  std::mt19937_64 aleatorio(7);
  Json msgs = Json::array();
  for (std::int64_t id = 1; id <= mensagens; ++id) {
    std::string texto;
    for (int i = 3 + static_cast<int>(aleatorio() % 10); i > 0; --i)
      texto += std::string(texto.empty() ? "" : " ") + palavras[aleatorio() % std::size(palavras)];
    const auto remetente = "u" + std::to_string(aleatorio() % 50);
    char quando[32];
    std::snprintf(quando, sizeof quando, "2025-%02d-%02dT%02d:%02d:00Z", static_cast<int>(1 + (id / 250000) % 12),
                  static_cast<int>(1 + (id / 10000) % 28), static_cast<int>((id / 60) % 24), static_cast<int>(id % 60));
    Json m{{"id", id},
           {"publicId", "p" + std::to_string(id)},
           {"conversationId", "conv-" + std::to_string(aleatorio() % static_cast<unsigned>(conversas))},
           {"senderId", remetente},
           {"clientMessageId", "c" + std::to_string(id)},
           {"type", "TEXT"},
           {"content", texto},
           {"attachments", Json::array()},
           {"reactions", Json::array()},
           {"createdAt", quando},
           {"updatedAt", quando}};
    m["key"] = dz::store::chaveDaMensagem(m);
    msgs.push_back(std::move(m));
  }
  Json lista = Json::array(), usuarios = Json::array();
  for (int c = 0; c < conversas; ++c)
    lista.push_back({{"id", "conv-" + std::to_string(c)}, {"type", "DIRECT"}, {"unreadCount", 0}});
  for (int u = 0; u < 50; ++u)
    usuarios.push_back({{"id", "u" + std::to_string(u)}, {"name", "Pessoa " + std::to_string(u)}});
  return {{"app", "dovuro-zezirezov"}, {"v", 1},           {"userId", "eu"}, {"messages", msgs},
          {"conversations", lista},    {"users", usuarios}};
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t total = 100'000;
  int conversas = 2'000;
  fs::path pasta;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opcao = argv[i];
    if (opcao == "--mensagens") total = std::atoll(argv[i + 1]);
    if (opcao == "--conversas") conversas = std::atoi(argv[i + 1]);
    if (opcao == "--pasta") pasta = argv[i + 1];
  }
  const bool temporaria = pasta.empty();
  if (temporaria) pasta = fs::temp_directory_path() / ("dz-bench-historico-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  setenv("XDG_DATA_HOME", pasta.c_str(), 1);
  exigir(sodium_init() >= 0, "sodium_init");

  // The archive, built as the phone builds it.
  const Json doc = documento(total, conversas);
  const std::string json = doc.dump();
  const std::string comprimido = gzip(json);
  std::array<unsigned char, 32> chave;
  randombytes_buf(chave.data(), chave.size());
  std::array<unsigned char, 24> nonce;
  randombytes_buf(nonce.data(), nonce.size());
  std::string arquivo = "TMB1" + std::string(reinterpret_cast<char*>(nonce.data()), nonce.size());
  arquivo.resize(arquivo.size() + comprimido.size() + 16);
  unsigned long long tamanho = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(arquivo.data() + 28), &tamanho,
                                             reinterpret_cast<const unsigned char*>(comprimido.data()),
                                             comprimido.size(), nullptr, 0, nullptr, nonce.data(), chave.data());
  std::string textoDaChave(64, '\0');
  sodium_bin2base64(textoDaChave.data(), textoDaChave.size(), chave.data(), chave.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  textoDaChave.resize(43);
  std::printf("archive: %lld messages, JSON %.1f MB, gzip %.1f MB\n\n", static_cast<long long>(total),
              json.size() / 1e6, comprimido.size() / 1e6);

  dz::teste::ServidorDeTeste servidor([&](const dz::teste::PedidoRecebido&) {
    return dz::teste::RespostaDeTeste{200, {}, arquivo};
  });

  // --- the import, phase by phase, into a fresh store ---
  dz::Estado estado;
  auto banco = dz::store::abrirBanco(pasta / "chat-eu.db", dz::store::novaChaveDoBanco());
  exigir(banco.has_value(), banco ? "" : banco.error());
  exigir(estado.abrir("eu", std::move(*banco)).has_value(), "abrir");
  dz::net::ResultadoHttp<dz::net::Resposta> baixado;
  const double download = medir([&] { baixado = dz::net::baixar(servidor.endereco("/historico")); });
  exigir(baixado && baixado->status == 200, "download");
  dz::Resultado<dz::store::DocumentoDoHistorico> aberto;
  const double abrir = medir([&] { aberto = dz::store::abrirArquivo(baixado->corpo, textoDaChave); });
  exigir(aberto.has_value(), aberto ? "" : aberto.error());
  dz::Resultado<Json> mesclado;
  const double banco1 = medir([&] { mesclado = dz::store::mesclarDocumento(estado, *aberto, "eu"); });
  exigir(mesclado.has_value() && (*mesclado)["mensagens"] == total, mesclado ? mesclado->dump() : mesclado.error());
  aberto = dz::falha("");

  // --- the same end to end, as the page calls it, into a second fresh store ---
  exigir(estado.limpar().has_value(), "limpar");
  auto banco2 = dz::store::abrirBanco(pasta / "chat-eu2.db", dz::store::novaChaveDoBanco());
  exigir(banco2.has_value(), "abrir 2");
  // The same account in another file: the import merges only into the store of the account it belongs to.
  exigir(estado.abrir("eu", std::move(*banco2)).has_value(), "abrir 2");
  dz::teste::PlataformaDeTeste plataforma;
  // What follows the download is handed back to this thread, which runs it as a pool worker would.
  std::promise<std::function<void()>> depoisDoDownload;
  dz::Contexto contexto{estado, plataforma,
                        [&](std::function<void()> tarefa) { depoisDoDownload.set_value(std::move(tarefa)); }};
  dz::Chamada chamada;
  chamada.args = {{"chave", textoDaChave}, {"url", servidor.endereco("/historico")}, {"eu", "eu"}};
  dz::Resultado<Json> importado;
  const double totalMs = medir([&] {
    std::promise<dz::Resultado<Json>> promessa;
    dz::store::importarHistorico(contexto, chamada, [&](dz::Resultado<Json> r) { promessa.set_value(std::move(r)); });
    depoisDoDownload.get_future().get()();
    importado = promessa.get_future().get();
  });
  exigir(importado.has_value(), importado ? "" : importado.error());

  // --- floors ---
  const double pisoDownload =
      medir([&] { sumidouro = sumidouro + dz::net::baixar(servidor.endereco("/x"))->corpo.size(); });
  std::string claro(comprimido.size(), '\0');
  const double pisoDecifrar = medir([&] {
    unsigned long long n = 0;
    exigir(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(claro.data()), &n, nullptr,
                                                      reinterpret_cast<const unsigned char*>(arquivo.data() + 28),
                                                      arquivo.size() - 28, nullptr, 0, nonce.data(), chave.data()) == 0,
           "decrypt");
  });
  std::string inflado(json.size(), '\0');
  const double pisoInflar = medir([&] {
    uLongf n = static_cast<uLongf>(inflado.size());
    z_stream fluxo{};
    inflateInit2(&fluxo, 16 + MAX_WBITS);
    fluxo.next_in = reinterpret_cast<Bytef*>(claro.data());
    fluxo.avail_in = static_cast<uInt>(claro.size());
    fluxo.next_out = reinterpret_cast<Bytef*>(inflado.data());
    fluxo.avail_out = static_cast<uInt>(n);
    exigir(inflate(&fluxo, Z_FINISH) == Z_STREAM_END, "inflate");
    inflateEnd(&fluxo);
  });
  // The better of two parses: the first one also pays for the allocator's first growth to the document's size.
  const double pisoParse = std::min(medir([&] { sumidouro = sumidouro + Json::parse(inflado).size(); }),
                                    medir([&] { sumidouro = sumidouro + Json::parse(inflado).size(); }));

  std::vector<dz::bench::LinhaDoPiso> linhas;
  for (const auto& m : doc["messages"])
    linhas.push_back({m["key"], m["publicId"], m["conversationId"], m["senderId"], m["type"], m["content"],
                      m["createdAt"], m.dump(), m["id"]});
  auto piso = dz::store::abrirBanco(pasta / "piso.db", dz::store::novaChaveDoBanco());
  exigir(piso.has_value(), "piso");
  const double pisoBanco = medir([&] {
    auto feito = dz::bench::gravarPiso(**piso, linhas);
    exigir(feito.has_value(), feito ? "" : feito.error());
  });

  const double somaDosPisos = pisoDownload + pisoDecifrar + pisoInflar + pisoParse + pisoBanco;
  std::printf("%-28s %9.1f ms   floor %9.1f ms (same GET)\n", "download (loopback)", download, pisoDownload);
  std::printf("%-28s %9.1f ms   floors decrypt %.1f + inflate %.1f + parse %.1f = %.1f ms\n",
              "open (decrypt+inflate+parse)", abrir, pisoDecifrar, pisoInflar, pisoParse,
              pisoDecifrar + pisoInflar + pisoParse);
  std::printf("%-28s %9.1f ms   floor %9.1f ms (raw upsert, one transaction)\n", "database (merge)", banco1, pisoBanco);
  std::printf("%-28s %9.1f ms   sum of floors %9.1f ms   ratio %5.2f   target <= 1.50\n", "total (importar_historico)",
              totalMs, somaDosPisos, totalMs / somaDosPisos);
  if (temporaria) fs::remove_all(pasta);
  return 0;
}
