// Store benchmark: each figure beside a floor measured in the same run on the same machine.
//
//   bench_store [--mensagens N] [--conversas N] [--pasta DIR] [--sem-indice 1] [--cifra ambas|cifrada|clara]
//
// ingest   ingerir of 500-message "sync" pages until the store holds N messages over the conversations, against
//          the same rows upserted by one prepared statement in 500-row "BEGIN IMMEDIATE" transactions (same
//          schema, same pragmas, row values computed beforehand: the floor does nothing but write).
// paging   mensagens newest page (60) in random conversations, p50 and p99, against the bare query stepping the
//          same rows without building records.
// list     conversas with 5 000 conversations, against the bare join stepping the same rows.
// search   buscar of a term found nowhere (the full scan every search may cost), against the bare LIKE scan; then
//          buscar_mensagens of three terms (found nowhere, about 10 hits, hundreds of thousands), p50 and p99,
//          beside buscar of the same terms.
// backlog  the same store with its search index dropped and opened again: the index built in slices as the open
//          store does it in the background, each followed by the log's write-back; the longest of either (the longest
//          the store lock is held) and the total.
//
// --sem-indice drops the search index from both files before the ingest, for the figures without it.
//
// The encryption's cost: by default every figure is measured twice, on an encrypted store (and floor) and then on
// the same store in the clear, which only this benchmark ever opens; the two are printed side by side, with the time
// the first open of the plaintext store takes to encrypt it. --cifra cifrada or clara runs one pass only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/estado.hpp"
#include "base/pasta_de_dados.hpp"
#include "base/plataforma.hpp"
#include "piso_do_banco.hpp"
#include "store/abertura.hpp"
#include "store/consultas.hpp"
#include "store/indice_de_busca.hpp"
#include "store/ingestao.hpp"
#include "store/registros.hpp"

namespace {

using dz::Json;
using Relogio = std::chrono::steady_clock;

// Keeps the floors' reads from being optimised away.
volatile std::size_t sumidouro = 0;

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class SemJanela : public dz::Plataforma {
 public:
  void sair(int) override {}
  void mostrarIconeDaBandeja(bool) override {}
  void mostrarNaoLidas(std::int64_t, const std::string&) override {}
};

const std::vector<std::string> palavras{
    "bom",   "dia",         "amanhã",   "reunião", "projeto", "casa",   "trabalho", "almoço", "café",    "obrigado",
    "certo", "vamos",       "depois",   "agora",   "hoje",    "semana", "cliente",  "foto",   "vídeo",   "documento",
    "ligar", "mensagem",    "tudo",     "bem",     "quando",  "onde",   "quanto",   "preço",  "entrega", "pedido",
    "festa", "aniversário", "parabéns", "viagem",  "praia",   "chuva",  "sol",      "cinema", "jantar",  "escola"};

// Activity is skewed as in a real account: conversation k gets a share proportional to 1/(k+1) (Zipf, s = 1), or
// every conversation the same share with --distribuicao uniforme.
struct Gerador {
  std::mt19937_64 aleatorio{42};
  std::int64_t proximoId = 1;
  int conversas;
  bool uniforme = false;
  std::vector<double> acumulada;

  int conversa() {
    if (uniforme) return static_cast<int>(aleatorio() % static_cast<unsigned>(conversas));
    if (acumulada.empty()) {
      double soma = 0;
      for (int k = 0; k < conversas; ++k) acumulada.push_back(soma += 1.0 / (k + 1));
    }
    const double alvo = std::uniform_real_distribution<double>(0, acumulada.back())(aleatorio);
    return static_cast<int>(std::lower_bound(acumulada.begin(), acumulada.end(), alvo) - acumulada.begin());
  }

  // One message in 100 000 also holds a rare word, so a search for it has about ten hits at a million.
  std::string texto(std::int64_t id) {
    std::uniform_int_distribution<size_t> quantas(3, 14), qual(0, palavras.size() - 1);
    std::string t;
    for (size_t i = quantas(aleatorio); i > 0; --i) t += (t.empty() ? "" : " ") + palavras[qual(aleatorio)];
    if (id % 100'000 == 50'000) t += " Xilofone";
    return t;
  }

  Json mensagem() {
    const std::int64_t id = proximoId++;
    const std::string conversa = "conv-" + std::to_string(this->conversa());
    char quando[40];
    std::snprintf(quando, sizeof quando, "2026-01-01T00:00:00.%09lldZ", static_cast<long long>(id));
    const std::string remetente = aleatorio() % 4 == 0 ? "eu" : "u" + std::to_string(aleatorio() % 500);
    return Json{{"id", id},
                {"publicId", "pub-" + std::to_string(id)},
                {"conversationId", conversa},
                {"senderId", remetente},
                {"sender", {{"id", remetente}, {"name", "Pessoa " + remetente}}},
                {"type", aleatorio() % 10 == 0 ? "IMAGE" : "TEXT"},
                {"content", texto(id)},
                {"attachments", Json::array()},
                {"reactions", Json::array()},
                {"createdAt", quando},
                {"updatedAt", quando},
                {"deletedAt", nullptr},
                {"editedAt", nullptr},
                {"isFavorite", false}};
  }
};

// The row values gravarMensagem would write, computed before the clock starts.
dz::bench::LinhaDoPiso linhaDe(const Json& m) {
  const Json r = dz::store::montarMensagem(m, nullptr);
  return {r["key"], r["publicId"], r["conversationId"], r["senderId"], r["type"], r["content"], r["createdAt"],
          r.dump(), r["id"]};
}

double percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void linha(const char* nome, double valor, const char* unidade, double piso, const char* meta) {
  std::printf("%-34s %10.3f %-6s floor %10.3f %-6s ratio %6.2f   target %s\n", nome, valor, unidade, piso, unidade,
              valor / piso, meta);
  std::fflush(stdout);
}

template <class F>
double medir(F&& f) {
  const auto inicio = Relogio::now();
  f();
  return ms(Relogio::now() - inicio);
}

void exigir(bool condicao, const std::string& texto) {
  if (condicao) return;
  std::fprintf(stderr, "bench_store: %s\n", texto.c_str());
  std::exit(1);
}

void tirarIndice(dz::store::Conexao& conexao) {
  auto feito = conexao.executar(
      "DROP TRIGGER messages_search_insert; DROP TRIGGER messages_search_delete; DROP TRIGGER messages_search_update; "
      "DROP TABLE messages_search; DROP TABLE messages_search_backlog;");
  exigir(feito.has_value(), feito ? "" : feito.error());
}

// The database file's size once its log is written back into it.
double megabytes(dz::store::Conexao& conexao, const std::filesystem::path& arquivo) {
  auto feito = conexao.executar("PRAGMA wal_checkpoint(TRUNCATE)");
  exigir(feito.has_value(), feito ? "" : feito.error());
  return static_cast<double>(std::filesystem::file_size(arquivo)) / 1e6;
}

struct Opcoes {
  std::int64_t total = 1'000'000;
  int conversas = 2000;
  bool uniforme = false;
  std::string so;  // "ingest": stop after the ingest figure (for profiling)
  bool comIndice = true;
};

// What the comparison of the two passes prints.
struct Figuras {
  double ingestao = 0, pisoDaIngestao = 0;
  double mensagensP99 = 0, pisoDeMensagensP99 = 0;
  double conversas = 0, pisoDeConversas = 0;
  std::vector<std::pair<std::string, double>> buscasP99;
  double parteMaisLonga = 0;
  double cifrarAoAbrir = 0;  // the plaintext pass only: banco_abrir of its store, which encrypts it
};

// Every figure on one store, encrypted with a key kept in memory or in the clear, in its own folder.
Figuras passada(const Opcoes& opcoes, const std::filesystem::path& pasta, bool cifrada) {
  const auto [total, conversas, uniforme, so, comIndice] = opcoes;
  Figuras figuras;
  std::filesystem::create_directories(pasta);
  setenv("XDG_DATA_HOME", pasta.c_str(), 1);
  std::printf("store benchmark: %lld messages over %d conversations (%s, %s, %s) in %s\n",
              static_cast<long long>(total), conversas, uniforme ? "uniform" : "Zipf",
              comIndice ? "with the search index" : "without the search index", cifrada ? "encrypted" : "plaintext",
              pasta.c_str());

  dz::Estado estado;
  SemJanela janela;
  dz::Contexto contexto{estado, janela};
  const auto chamar = [&](auto comando, Json args) {
    dz::Chamada chamada;
    chamada.args = std::move(args);
    auto r = comando(contexto, chamada);
    exigir(r.has_value(), r ? "" : r.error());
    return std::move(*r);
  };
  // The store's key is kept in memory here: this measures the store, not the system's keyring.
  std::map<std::string, std::string> cofre;
  const dz::store::CofreDoBanco cofreEmMemoria{
      [&](const std::string& nome) -> dz::Resultado<std::optional<std::string>> {
        const auto achado = cofre.find(nome);
        return achado == cofre.end() ? std::nullopt : std::optional(achado->second);
      },
      [&](const std::string& nome, const std::string& valor) -> dz::Resultado<void> {
        cofre[nome] = valor;
        return {};
      },
      [&](const std::string& nome) -> dz::Resultado<void> {
        cofre.erase(nome);
        return {};
      }};
  auto dados = dz::pastaDeDados();
  exigir(dados.has_value(), dados ? "" : dados.error());
  const auto arquivoDoBanco = dz::store::arquivoDoBanco(*dados, "bench");
  if (cifrada) {
    chamar(dz::store::bancoAbrir(cofreEmMemoria), {{"usuario", "bench"}});
  } else {
    // Only here is a store opened without a key: banco_abrir always encrypts.
    auto clara = dz::store::abrirBanco(arquivoDoBanco, std::nullopt);
    exigir(clara.has_value(), clara ? "" : clara.error());
    exigir(estado.abrir("bench", std::move(*clara)).has_value(), "open");
  }
  Json lista = Json::array();
  for (int c = 0; c < conversas; ++c) {
    lista.push_back({{"id", "conv-" + std::to_string(c)},
                     {"type", "DIRECT"},
                     {"title", "Conversa " + std::to_string(c)},
                     {"updatedAt", "2026-01-01T00:00:00Z"}});
  }
  chamar(dz::store::gravarConversasEmTexto, {{"lista", lista}});

  // The floor writes through the same engine and cipher (or none) as the store.
  auto piso =
      dz::store::abrirBanco(pasta / "piso.db", cifrada ? std::optional(dz::store::novaChaveDoBanco()) : std::nullopt);
  exigir(piso.has_value(), piso ? "" : piso.error());
  dz::store::Conexao& banco = **piso;
  // Both files alike: with the index, the floor's upserts pay its triggers too.
  const auto noBancoAberto = [&](auto&& f) {
    (void)estado.comBanco([&](dz::store::Conexao& conexao) -> dz::Resultado<int> {
      f(conexao);
      return 0;
    });
  };
  if (!comIndice) {
    tirarIndice(banco);
    noBancoAberto(tirarIndice);
  }

  // --- ingest ---
  Gerador gerador{.conversas = conversas, .uniforme = uniforme};
  double tempoIngestao = 0, tempoPiso = 0;
  constexpr int pagina = 500;
  for (std::int64_t feitas = 0; feitas < total; feitas += pagina) {
    Json msgs = Json::array();
    for (int i = 0; i < pagina && feitas + i < total; ++i) msgs.push_back(gerador.mensagem());
    std::vector<dz::bench::LinhaDoPiso> linhas;
    for (const auto& m : msgs) linhas.push_back(linhaDe(m));

    // The arguments are built and dropped outside the clock: that is the bridge's work, not the store's.
    dz::Chamada chamada;
    chamada.args = {{"msgs", std::move(msgs)}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}};
    dz::Resultado<Json> resposta;
    tempoIngestao += medir([&] { resposta = dz::store::ingerir(contexto, chamada); });
    exigir(resposta.has_value(), resposta ? "" : resposta.error());
    tempoPiso += medir([&] {
      auto feito = dz::bench::gravarPiso(banco, linhas);
      exigir(feito.has_value(), feito ? "" : feito.error());
    });
    if ((feitas + pagina) % 100'000 == 0) {
      std::printf("  %7lld messages: ingest %.1f s, floor %.1f s\n", static_cast<long long>(feitas + pagina),
                  tempoIngestao / 1000, tempoPiso / 1000);
      std::fflush(stdout);
    }
  }
  const double porSegundo = static_cast<double>(total) / (tempoIngestao / 1000);
  const double porSegundoPiso = static_cast<double>(total) / (tempoPiso / 1000);
  std::printf("\n");
  std::printf("%-34s %10.0f %-6s floor %10.0f %-6s ratio %6.2f   target >= 0.50\n", "ingest (messages/s)", porSegundo,
              "msg/s", porSegundoPiso, "msg/s", porSegundo / porSegundoPiso);
  figuras.ingestao = porSegundo;
  figuras.pisoDaIngestao = porSegundoPiso;
  noBancoAberto([&](dz::store::Conexao& conexao) {
    std::printf("%-34s %10.1f MB\n", "store size", megabytes(conexao, arquivoDoBanco));
  });

  if (so == "ingest") return figuras;

  // --- paging ---
  // The floors read the open store under the same guard the commands take.
  const auto noBanco = [&](auto&& f) {
    (void)estado.comBanco([&](dz::store::Conexao& conexao) -> dz::Resultado<int> {
      f(conexao);
      return 0;
    });
  };
  std::vector<double> paginas, pisos;
  std::mt19937 sorteio(7);
  for (int i = 0; i < 2000; ++i) {
    const std::string conversa = "conv-" + std::to_string(sorteio() % static_cast<unsigned>(conversas));
    paginas.push_back(medir([&] {
      chamar(dz::store::mensagens, {{"conversa", conversa}, {"antesDe", nullptr}, {"limite", nullptr}});
    }));
    pisos.push_back(medir([&] {
      noBanco([&](dz::store::Conexao& conexao) {
        auto s = conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM
                                  " FROM messages WHERE conversation_id = ?1 AND hidden = 0 AND id IS NOT NULL "
                                  "ORDER BY id DESC LIMIT ?2",
                                  {conversa, 60});
        std::size_t bytes = 0;
        while (s->proxima().value_or(false)) bytes += s->texto(0).size();
        sumidouro = sumidouro + bytes;
      });
    }));
  }
  linha("mensagens newest 60, p50 (ms)", percentil(paginas, 0.5), "ms", percentil(pisos, 0.5), "< 1 ms");
  linha("mensagens newest 60, p99 (ms)", percentil(paginas, 0.99), "ms", percentil(pisos, 0.99), "-");
  figuras.mensagensP99 = percentil(paginas, 0.99);
  figuras.pisoDeMensagensP99 = percentil(pisos, 0.99);

  // --- conversation list ---
  Json mais = Json::array();
  for (int c = conversas; c < 5000; ++c) {
    Json m = gerador.mensagem();
    m["conversationId"] = "conv-" + std::to_string(c);
    mais.push_back({{"id", "conv-" + std::to_string(c)},
                    {"type", "DIRECT"},
                    {"updatedAt", "2026-01-01T00:00:00Z"},
                    {"lastMessage", m}});
  }
  chamar(dz::store::gravarConversasEmTexto, {{"lista", mais}});
  std::vector<double> listas, pisosDaLista;
  std::string resposta;
  for (int i = 0; i < 30; ++i) {
    // The handler answers the bridge's JSON text itself, so this is the whole cost of the answer.
    listas.push_back(medir([&] { resposta = chamar(dz::store::conversas, Json::object()); }));
    pisosDaLista.push_back(medir([&] {
      noBanco([&](dz::store::Conexao& conexao) {
        auto s = conexao.preparar(
            "SELECT c.data, c.last_activity_at, m.data FROM conversations c LEFT JOIN messages m "
            "ON m.key = c.last_message_key ORDER BY c.is_pinned DESC, c.last_activity_at DESC");
        std::size_t bytes = 0;
        while (s->proxima().value_or(false)) bytes += s->texto(0).size() + s->texto(2).size();
        exigir(bytes > 0, "empty list");
      });
    }));
  }
  exigir(Json::parse(resposta).size() >= 5000, "fewer than 5000 conversations");
  linha("conversas, 5000 (ms, median)", percentil(listas, 0.5), "ms", percentil(pisosDaLista, 0.5), "<= 1.5");
  figuras.conversas = percentil(listas, 0.5);
  figuras.pisoDeConversas = percentil(pisosDaLista, 0.5);

  // --- search ---
  std::vector<double> buscas, pisosDaBusca;
  for (int i = 0; i < 5; ++i) {
    buscas.push_back(medir([&] {
      exigir(chamar(dz::store::buscar, {{"termo", "  Inexistente "}}).empty(), "unexpected match");
    }));
    pisosDaBusca.push_back(medir([&] {
      noBanco([&](dz::store::Conexao& conexao) {
        auto s = conexao.preparar("SELECT COUNT(*) FROM messages WHERE LOWER(content) LIKE ?1", {"%inexistente%"});
        exigir(s->proxima().value_or(false) && s->inteiro(0) == 0, "unexpected match");
      });
    }));
  }
  linha("buscar, full scan (ms, median)", percentil(buscas, 0.5), "ms", percentil(pisosDaBusca, 0.5), "<= 1.10");

  // For context: a common word is found among the newest rows, so the answer comes long before a full scan would.
  std::vector<double> comuns;
  for (int i = 0; i < 5; ++i) {
    comuns.push_back(medir([&] { exigir(chamar(dz::store::buscar, {{"termo", "Bom"}}).size() == 40, "few matches"); }));
  }
  linha("buscar, common word (ms, median)", percentil(comuns, 0.5), "ms", percentil(pisosDaBusca, 0.5), "-");

  if (comIndice) {
    // --- search over the whole history ---
    const auto emTexto = [&](auto comando, Json args) {
      dz::Chamada chamada;
      chamada.args = std::move(args);
      auto r = comando(contexto, chamada);
      exigir(r.has_value(), r ? "" : r.error());
      return Json::parse(*r);
    };
    struct Termo {
      const char* nome;
      const char* termo;
    };
    for (const auto& [nome, termo] :
         {Termo{"found nowhere", "Inexistente"}, Termo{"rare", "xilofone"}, Termo{"common", "Bom"}}) {
      std::int64_t acertos = 0;
      noBancoAberto([&](dz::store::Conexao& conexao) {
        auto s = conexao.preparar("SELECT COUNT(*) FROM messages_search WHERE messages_search MATCH ?1",
                                  {*dz::store::fraseDaBusca(termo)});
        exigir(s->proxima().value_or(false), "count");
        acertos = s->inteiro(0);
      });
      std::vector<double> novas, antigas;
      std::size_t achadas = 0;
      for (int i = 0; i < 300; ++i)
        novas.push_back(medir([&] { achadas = emTexto(dz::store::buscarMensagens, {{"termo", termo}}).size(); }));
      exigir(achadas == static_cast<std::size_t>(std::min<std::int64_t>(acertos, 50)), "a page short of its hits");
      for (int i = 0; i < 5; ++i) antigas.push_back(medir([&] { chamar(dz::store::buscar, {{"termo", termo}}); }));
      std::printf(
          "buscar_mensagens, %-13s (%7lld hits) p50 %7.3f ms  p99 %7.3f ms  beside buscar %7.1f ms   "
          "target p99 < 20 ms\n",
          nome, static_cast<long long>(acertos), percentil(novas, 0.5), percentil(novas, 0.99),
          percentil(antigas, 0.5));
      figuras.buscasP99.emplace_back(nome, percentil(novas, 0.99));
    }
    // A page far back: the index walked newest first from the middle of the store.
    for (const char* termo : {"Bom", "reunião"}) {
      std::vector<double> tempos;
      for (int i = 0; i < 100; ++i)
        tempos.push_back(medir([&] {
          exigir(emTexto(dz::store::buscarMensagens, {{"termo", termo}, {"antesDe", total / 2}}).size() == 50,
                 "a short page");
        }));
      std::printf("buscar_mensagens, %-8s page at the middle      p50 %7.3f ms  p99 %7.3f ms\n", termo,
                  percentil(tempos, 0.5), percentil(tempos, 0.99));
    }
    // Inside one conversation: common words in conversations of falling activity, and the next page.
    for (const char* termo : {"Bom", "reunião"}) {
      for (const int c : {0, 20, 500}) {
        const std::string conversa = "conv-" + std::to_string(c);
        std::vector<double> tempos, seguintes;
        Json pagina;
        for (int i = 0; i < 100; ++i)
          tempos.push_back(medir([&] {
            pagina = emTexto(dz::store::buscarMensagens, {{"termo", termo}, {"conversa", conversa}});
          }));
        std::int64_t mensagensDaConversa = 0;
        noBancoAberto([&](dz::store::Conexao& conexao) {
          auto s = conexao.preparar("SELECT COUNT(*) FROM messages WHERE conversation_id = ?1", {conversa});
          exigir(s->proxima().value_or(false), "count");
          mensagensDaConversa = s->inteiro(0);
        });
        if (!pagina.empty()) {
          const std::int64_t antesDe = pagina.back()["id"];
          for (int i = 0; i < 100; ++i)
            seguintes.push_back(medir([&] {
              emTexto(dz::store::buscarMensagens, {{"termo", termo}, {"conversa", conversa}, {"antesDe", antesDe}});
            }));
        }
        std::printf(
            "buscar_mensagens, %-8s in %-8s (%6lld msgs, %2zu hits) p50 %7.3f ms  p99 %7.3f ms  next page p99 "
            "%7.3f ms\n",
            termo, conversa.c_str(), static_cast<long long>(mensagensDaConversa), pagina.size(), percentil(tempos, 0.5),
            percentil(tempos, 0.99), seguintes.empty() ? 0.0 : percentil(seguintes, 0.99));
      }
    }

    // --- an existing store indexed at its open ---
    noBancoAberto([&](dz::store::Conexao& conexao) {
      tirarIndice(conexao);
      exigir(conexao.executar("VACUUM").has_value(), "vacuum");
      std::printf("%-34s %10.1f MB\n", "store size without the index", megabytes(conexao, arquivoDoBanco));
      const double abrir = medir([&] { exigir(dz::store::prepararIndiceDeBusca(conexao).has_value(), "index"); });
      // Each slice and the log's write-back after it, as the background does them: two holds of the store lock.
      std::vector<double> partes, devolucoes;
      bool resta = true;
      while (resta) {
        partes.push_back(medir([&] {
          auto r = dz::store::indexarUmaParte(conexao);
          exigir(r.has_value(), r ? "" : r.error());
          resta = *r;
        }));
        devolucoes.push_back(medir([&] {
          auto r = dz::store::devolverODiario(conexao);
          exigir(r.has_value(), r ? "" : r.error());
        }));
      }
      double soma = 0;
      for (const double p : partes) soma += p;
      for (const double p : devolucoes) soma += p;
      const auto acima = std::ranges::count_if(partes, [](double p) { return p > 20; }) +
                         std::ranges::count_if(devolucoes, [](double p) { return p > 20; });
      figuras.parteMaisLonga = std::max(*std::ranges::max_element(partes), *std::ranges::max_element(devolucoes));
      std::printf(
          "backlog: index made at the open in %.1f ms; %zu slices, %.1f s in all; slices p50 %.1f ms, p99 %.1f ms, "
          "longest %.1f ms; the log's write-back after each p50 %.1f ms, longest %.1f ms; %lld over 20 ms   "
          "target longest < 20 ms\n",
          abrir, partes.size(), soma / 1000, percentil(partes, 0.5), percentil(partes, 0.99),
          *std::ranges::max_element(partes), percentil(devolucoes, 0.5), *std::ranges::max_element(devolucoes),
          static_cast<long long>(acima));
      std::printf("%-34s %10.1f MB\n", "store size, index built at open", megabytes(conexao, arquivoDoBanco));
    });
  }

  if (!cifrada) {
    // A store from before the encryption: its first open writes it encrypted into a new file and renames that over
    // it, all inside banco_abrir, so the main loop runs no other command meanwhile.
    exigir(estado.limpar().has_value(), "close");
    figuras.cifrarAoAbrir = medir([&] { chamar(dz::store::bancoAbrir(cofreEmMemoria), {{"usuario", "bench"}}); });
    exigir(dz::store::conteudoDoArquivo(arquivoDoBanco) == dz::store::Conteudo::cifrado, "still plaintext");
    std::printf("encrypting the plaintext store at its first open: %.1f s, one main-loop stretch\n",
                figuras.cifrarAoAbrir / 1000);
  }
  std::printf("\n");
  return figuras;
}

// The encrypted figure against the plaintext one: what the encryption costs, in per cent of the plaintext figure.
void custo(const char* nome, double cifrada, double clara, const char* unidade, bool maiorEMelhor) {
  const double porCento = 100 * (maiorEMelhor ? clara / cifrada - 1 : cifrada / clara - 1);
  std::printf("%-40s %10.3f %-6s plaintext %10.3f %-6s cost %+6.1f %%   target <= 15 %%\n", nome, cifrada, unidade,
              clara, unidade, porCento);
}

void compararCifra(const Figuras& cifrada, const Figuras& clara, std::int64_t total) {
  std::printf("the encryption's cost (encrypted against plaintext, same run)\n");
  custo("ingest (msg/s)", cifrada.ingestao, clara.ingestao, "msg/s", true);
  custo("ingest floor (msg/s)", cifrada.pisoDaIngestao, clara.pisoDaIngestao, "msg/s", true);
  if (cifrada.mensagensP99 == 0 || clara.mensagensP99 == 0) return;
  custo("mensagens newest 60, p99 (ms)", cifrada.mensagensP99, clara.mensagensP99, "ms", false);
  custo("  its floor, p99 (ms)", cifrada.pisoDeMensagensP99, clara.pisoDeMensagensP99, "ms", false);
  custo("conversas, 5000 (ms, median)", cifrada.conversas, clara.conversas, "ms", false);
  custo("  its bare join (ms, median)", cifrada.pisoDeConversas, clara.pisoDeConversas, "ms", false);
  std::printf("%-40s %10.2f x join   plaintext %10.2f x join   target <= 1.5 (encrypted)\n",
              "conversas against its join", cifrada.conversas / cifrada.pisoDeConversas,
              clara.conversas / clara.pisoDeConversas);
  for (std::size_t i = 0; i < std::min(cifrada.buscasP99.size(), clara.buscasP99.size()); ++i)
    custo(("buscar_mensagens, " + cifrada.buscasP99[i].first + ", p99 (ms)").c_str(), cifrada.buscasP99[i].second,
          clara.buscasP99[i].second, "ms", false);
  if (cifrada.parteMaisLonga > 0)
    custo("backlog, longest lock hold (ms)", cifrada.parteMaisLonga, clara.parteMaisLonga, "ms", false);
  if (clara.cifrarAoAbrir > 0)
    std::printf("%-40s %10.1f s for %lld messages\n", "encrypting a plaintext store (first open)",
                clara.cifrarAoAbrir / 1000, static_cast<long long>(total));
}

}  // namespace

int main(int argc, char** argv) {
  Opcoes opcoes;
  std::filesystem::path pasta;
  std::string cifra = "ambas";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opcao = argv[i];
    if (opcao == "--mensagens")
      opcoes.total = std::atoll(argv[i + 1]);
    else if (opcao == "--conversas")
      opcoes.conversas = std::atoi(argv[i + 1]);
    else if (opcao == "--pasta")
      pasta = argv[i + 1];
    else if (opcao == "--distribuicao")
      opcoes.uniforme = std::string(argv[i + 1]) == "uniforme";
    else if (opcao == "--so")
      opcoes.so = argv[i + 1];
    else if (opcao == "--sem-indice")
      opcoes.comIndice = std::string(argv[i + 1]) != "1";
    else if (opcao == "--cifra")
      cifra = argv[i + 1];
  }
  exigir(cifra == "ambas" || cifra == "cifrada" || cifra == "clara", "--cifra: ambas, cifrada or clara");
  const bool pastaPropria = pasta.empty();
  if (pastaPropria) {
    std::string modelo = (std::filesystem::temp_directory_path() / "dz-bench-XXXXXX").string();
    exigir(mkdtemp(modelo.data()) != nullptr, "mkdtemp");
    pasta = modelo;
  }
  std::error_code ignorado;
  Figuras cifrada, clara;
  if (cifra != "clara") {
    cifrada = passada(opcoes, pasta / "cifrada", true);
    // Each pass writes about 2 GB: the first goes before the second starts.
    if (pastaPropria) std::filesystem::remove_all(pasta / "cifrada", ignorado);
  }
  if (cifra != "cifrada") clara = passada(opcoes, pasta / "clara", false);
  if (cifra == "ambas") compararCifra(cifrada, clara, opcoes.total);
  if (pastaPropria) std::filesystem::remove_all(pasta, ignorado);
  return 0;
}
