/*
 * Runs the shell services by name from the service table against a fake platform, then checks what
 * the call answered and, where the fake has a window, what reached it. The fake keeps its
 * arguments and calls its callbacks before returning, so a test can read the answer as soon as the
 * call is over. The plain test platform plays a host without a window, which the window services
 * must turn into their own error texts. For refused filters, buttons and ids the recorder is
 * checked too, because the right error alone would not show that the platform was left alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/plataforma_de_teste.hpp"
#include "app/tabela_de_servicos.hpp"

namespace dz {
namespace {

// The defaulted comparison lets a whole drag be checked in one EXPECT_EQ, even against the
// optional that holds it; an empty optional equals no Arrasto, so a drag that never came fails the
// check too.
struct Arrasto {
  int x, y, botao;
  bool operator==(const Arrasto&) const = default;
};

// The callback overrides store what they were given first and then answer on the same call stack,
// with no event loop between. chamarServico depends on that: an answer that came later would be
// missed.
class PlataformaComJanela : public teste::PlataformaDeTeste {
 public:
  Resultado<void> arrastarJanela(int x, int y, int botao) override {
    arrasto = Arrasto{x, y, botao};
    return {};
  }
  void escolherArquivos(const std::vector<FiltroDeArquivos>& filtros, ArquivosEscolhidos escolhidos) override {
    pedidos.push_back(filtros);
    // The answer is the same whatever the filters are. The second path holds a space, so a test
    // sees that paths come through without quoting or escaping.
    escolhidos(std::vector<std::string>{"/home/ana/Fotos/praia.jpg", "/home/ana/nota fiscal.pdf"});
  }
  void escolherDestino(const PedidoDeDestino& pedido, DestinoEscolhido escolhido) override {
    destinos.push_back(pedido);
    escolhido(destinoEscolhido);
  }
  void copiarImagem(const std::filesystem::path& arquivo, ImagemCopiada copiada) override {
    copiadas.push_back(arquivo);
    copiada(copia);
  }
  void confirmar(const std::string& pergunta, const std::string& acao, Confirmado respondido) override {
    perguntas.emplace_back(pergunta, acao);
    respondido(resposta);
  }
  // Empty means no drag got through. A new drag overwrites the last one instead of adding to a
  // list, so a test that calls more than once has to reset it in between.
  std::optional<Arrasto> arrasto;
  std::vector<std::vector<FiltroDeArquivos>> pedidos;
  std::vector<PedidoDeDestino> destinos;
  // What the save dialog will answer; resetting it to nullopt plays a user who cancelled.
  std::optional<std::string> destinoEscolhido = "/home/ana/Downloads/praia.jpg";
  std::vector<std::filesystem::path> copiadas;
  // Success until a test assigns a failure to it.
  Resultado<void> copia;
  std::vector<std::pair<std::string, std::string>> perguntas;
  Resultado<bool> resposta = true;
};

// Calls the service as the dispatcher would, through whichever handler it has, and answers what it answered.
Resultado<Json> chamarServico(Plataforma& plataforma, std::string_view nome, Json args, Estado& estado) {
  // Kept in a named local because `servico` is an iterator into it and is used until the function
  // returns.
  const auto tabela = tabelaDeServicos();
  const auto servico = std::ranges::find(tabela, nome, &Comando::nome);
  if (servico == tabela.end()) return falha("sem o serviço");
  Contexto contexto{estado, plataforma};
  // A service without `iniciar` answers by return value; one that has it answers through the
  // callback. Only one of the two branches runs, so moving `args` in both is fine.
  if (!servico->iniciar) return servico->executar(contexto, Chamada{std::move(args)});
  // Stays empty until the callback runs, and the lambda holds it by reference, so the callback
  // must run before this function returns. A service that did not answer by then shows up as "sem
  // resposta" instead of as a crash.
  std::optional<Resultado<Json>> resposta;
  servico->iniciar(contexto, Chamada{std::move(args)}, [&](Resultado<Json> r) { resposta = std::move(r); });
  return resposta.value_or(falha("sem resposta"));
}

// For services whose result does not hang on an open account: each call gets a new Estado, so
// nothing carries over from one call to the next.
Resultado<Json> chamarServico(Plataforma& plataforma, std::string_view nome, Json args) {
  Estado estado;
  return chamarServico(plataforma, nome, std::move(args), estado);
}

TEST(ServicoEscolherArquivos, HandsTheFiltersToTheDialogAndAnswersTheChosenPaths) {
  PlataformaComJanela plataforma;
  const Json filtros = Json::array(
      {{{"nome", "Fotos e vídeos"}, {"extensoes", {"jpg", "mp4"}}}, {{"nome", "Documentos"}, {"extensoes", {"pdf"}}}});
  // The answer keeps the order in which the dialog gave the paths.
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
    // The bad filters are a wildcard, a bracket pattern, an empty extension, a name that is a
    // number, and a bare string where an object belongs. All five get the same text, so the
    // failing one is printed with the message.
    EXPECT_EQ(chamarServico(plataforma, "shell/escolher_arquivos", {{"filtros", ruim}}),
              falha("Filtro de arquivos inválido."))
        << ruim.dump();
  }
  // Still the one request from the valid call at the top: none of the five refused calls added
  // another.
  EXPECT_EQ(plataforma.pedidos.size(), 1u);

  // The filters are the valid ones from above, so this error can only come from the missing window
  // and not from the filter check.
  teste::PlataformaDeTeste semJanela;
  EXPECT_EQ(chamarServico(semJanela, "shell/escolher_arquivos", {{"filtros", filtros}}),
            falha("Não há janela para escolher arquivos."));
}

TEST(ServicoConfirmar, AsksTheQuestionAsItStandsWithItsActionAndAnswersTheUsersChoice) {
  PlataformaComJanela plataforma;
  // Markup and format characters are the question's own text.
  const std::string pergunta = "Apagar <b>tudo</b> de %s? 100% certo?";
  const Json args = {{"texto", pergunta}, {"acao", "Apagar"}};
  // Saying no is a successful answer of false, not an error. The fake records the question in both
  // rounds, which is why two equal pairs are expected below.
  for (const bool escolha : {true, false}) {
    plataforma.resposta = escolha;
    EXPECT_EQ(chamarServico(plataforma, "shell/confirmar", args), Json(escolha));
  }
  const std::pair<std::string, std::string> perguntada{pergunta, "Apagar"};
  EXPECT_EQ(plataforma.perguntas, (std::vector{perguntada, perguntada}));

  teste::PlataformaDeTeste semJanela;
  EXPECT_EQ(chamarServico(semJanela, "shell/confirmar", args), falha("Não há janela para perguntar."));
}

TEST(ServicoArrastarJanela, HandsTheButtonAndScreenPointToTheWindow) {
  PlataformaComJanela plataforma;
  // A service with nothing to tell answers JSON null on success. The three numbers differ, so
  // swapped arguments would show in the comparison that follows.
  EXPECT_EQ(chamarServico(plataforma, "shell/arrastar_janela", {{"x", 640}, {"y", 12}, {"botao", 1}}), Json(nullptr));
  EXPECT_EQ(plataforma.arrasto, (Arrasto{640, 12, 1}));

  // Two values below the accepted buttons and one above. The reset drops the drag of the valid
  // call before the first round, so a drag found afterwards must come from the refused call
  // itself.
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
  // Button 1 was accepted with a window, so only the missing window can fail here.
  EXPECT_EQ(chamarServico(semJanela, "shell/arrastar_janela", {{"x", 1}, {"y", 1}, {"botao", 1}}),
            falha("Não há janela para arrastar."));
}

TEST(ServicoAbrir, RefusesAForeignSchemeBeforeTheSystemSeesIt) {
  teste::PlataformaDeTeste plataforma;
  // A well-formed address whose scheme is not among the four that the error text lists.
  EXPECT_EQ(chamarServico(plataforma, "shell/abrir", {{"endereco", "file:///etc/passwd"}}),
            falha("Endereço não aceito: só dá para abrir endereços http, https, mailto e tel."));
}

// Each test gets a new home of its own, and tests read the proposed name and folder from the
// request that the fake recorded, since the fake's answer does not depend on them.
class ServicoEscolherDestino : public ::testing::Test {
 protected:
  // Downloads is found from HOME and XDG_CONFIG_HOME, as on the user's desktop.
  void SetUp() override {
    // The last argument makes setenv replace a value that is already there. Nothing is created
    // here, so Downloads exists only in a test that makes it.
    setenv("HOME", (pasta.caminho() / "casa").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pasta.caminho() / "config").c_str(), 1);
  }
  // Both parameters are Json and not strings, so a test can pass null or a value of the wrong
  // type.
  Resultado<Json> escolher(const Json& nome, const Json& filtro) {
    return chamarServico(plataforma, "shell/escolher_destino", {{"nome", nome}, {"filtro", filtro}});
  }
  std::filesystem::path downloads() const { return pasta.caminho() / "casa" / "Downloads"; }

  teste::PastaTemporaria pasta;
  PlataformaComJanela plataforma;
};

TEST_F(ServicoEscolherDestino, ProposesTheRemoteNameAsOneSafeFileInDownloads) {
  std::filesystem::create_directories(downloads());
  // In the expected names the slashes have become underscores and the leading dots are gone:
  // "../../.config/autostart/x.desktop" loses its first ".." and starts with "_.._.config". A name
  // with nothing left, such as "..", becomes "arquivo".
  const std::pair<const char*, const char*> casos[] = {
      {"praia.jpg", "praia.jpg"},
      {"../../.config/autostart/x.desktop", "_.._.config_autostart_x.desktop"},
      {"/etc/passwd", "_etc_passwd"},
      {"..", "arquivo"},
      {"", "arquivo"},
  };
  for (const auto& [nome, proposto] : casos) {
    // Cleared in each round so that the size check and index 0 below speak of this case alone.
    plataforma.destinos.clear();
    EXPECT_EQ(escolher(nome, nullptr), Json("/home/ana/Downloads/praia.jpg")) << nome;
    ASSERT_EQ(plataforma.destinos.size(), 1u) << nome;
    EXPECT_EQ(plataforma.destinos[0].nome, proposto) << nome;
    EXPECT_EQ(plataforma.destinos[0].pasta, downloads()) << nome;
    EXPECT_FALSE(plataforma.destinos[0].filtro) << nome;
  }
}

TEST_F(ServicoEscolherDestino, LeavesTheFolderToTheSystemWhenDownloadsIsMissingAndCreatesNothing) {
  // Downloads was not created, so the request must carry no folder at all, yet the dialog still
  // opens and its answer is passed on.
  EXPECT_EQ(escolher("nota.pdf", nullptr), Json("/home/ana/Downloads/praia.jpg"));
  ASSERT_EQ(plataforma.destinos.size(), 1u);
  EXPECT_EQ(plataforma.destinos[0].pasta, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(downloads()));
}

TEST_F(ServicoEscolherDestino, AnswersNullWhenCancelled) {
  plataforma.destinoEscolhido.reset();
  EXPECT_EQ(escolher("nota.pdf", nullptr), Json(nullptr));
}

TEST_F(ServicoEscolherDestino, OffersOneFilterCheckedAsTheOpenDialogsAre) {
  // Here the filter is a single object, where the open dialog takes an array of them. EXPECT_TRUE
  // asks only for success; the filter itself is checked in the recorded request.
  EXPECT_TRUE(escolher("praia.jpg", {{"nome", "JPG"}, {"extensoes", {"jpg"}}}));
  ASSERT_EQ(plataforma.destinos.size(), 1u);
  ASSERT_TRUE(plataforma.destinos[0].filtro);
  EXPECT_EQ(plataforma.destinos[0].filtro->nome, "JPG");
  EXPECT_EQ(plataforma.destinos[0].filtro->extensoes, std::vector<std::string>{"jpg"});

  // In order: a wildcard, a space inside an extension, no extensions, no name, an array where one
  // object belongs, and a bare string.
  for (const Json& ruim : {Json{{"nome", "x"}, {"extensoes", {"*"}}}, Json{{"nome", "x"}, {"extensoes", {"j pg"}}},
                           Json{{"nome", "x"}}, Json{{"extensoes", {"jpg"}}}, Json::array({"jpg"}), Json("jpg")})
    EXPECT_EQ(escolher("praia.jpg", ruim), falha("Filtro de arquivos inválido.")) << ruim.dump();
  EXPECT_EQ(plataforma.destinos.size(), 1u);
}

TEST_F(ServicoEscolherDestino, WithoutAWindowSaysSo) {
  teste::PlataformaDeTeste semJanela;
  // A null filter is accepted when there is a window, so the error here is about the window only.
  EXPECT_EQ(chamarServico(semJanela, "shell/escolher_destino", {{"nome", "praia.jpg"}, {"filtro", nullptr}}),
            falha("Não há janela para salvar arquivos."));
}

class ServicoCopiarImagem : public ::testing::Test {
 protected:
  // The cache folder belongs to the account: "eu" reads from midia/chat-eu. The account lives in
  // `estado`, so copiar passes that same object on each call instead of taking the overload that
  // makes a new one.
  void SetUp() override { ASSERT_TRUE(estado.trocarConta("eu")); }
  Resultado<Json> copiar(const std::string& id) {
    return chamarServico(plataforma, "shell/copiar_imagem", {{"id", id}}, estado);
  }
  std::filesystem::path midia() const { return pasta.pastaDeDados() / "midia" / "chat-eu"; }

  teste::PastaTemporaria pasta;
  Estado estado;
  PlataformaComJanela plataforma;
};

TEST_F(ServicoCopiarImagem, CopiesTheCachedFullPictureWhateverTypeNamedIt) {
  for (const char* nome : {"a1.jpg", "b2.png", "c3.gif", "d4.webp", "e5.bin"}) {
    teste::escreverArquivo(midia() / nome, "bytes");
    const std::string id = std::filesystem::path(nome).stem();
    // The thumbnail shares the id with the full picture ("a1.mini.jpg" beside "a1.jpg"), so a
    // lookup that took any file starting with the id could pick the wrong one.
    teste::escreverArquivo(midia() / (id + ".mini.jpg"), "miniatura");
    plataforma.copiadas.clear();
    EXPECT_EQ(copiar(id), Json(nullptr)) << nome;
    EXPECT_EQ(plataforma.copiadas, std::vector<std::filesystem::path>{midia() / nome}) << nome;
  }
}

TEST_F(ServicoCopiarImagem, APictureNotInTheCacheIsGoneEvenWithItsThumbnailOrAPartialDownload) {
  teste::escreverArquivo(midia() / "ab.mini.jpg", "miniatura");
  teste::escreverArquivo(midia() / "ab.parcial", "metade");
  teste::escreverArquivo(midia() / "ab.mini.parcial", "metade");
  // "ab" has a thumbnail and two unfinished downloads but no full picture, and "cd" has no file at
  // all; both must get the same answer.
  EXPECT_EQ(copiar("ab"), falha("A foto não está mais disponível no servidor."));
  EXPECT_EQ(copiar("cd"), falha("A foto não está mais disponível no servidor."));
  EXPECT_TRUE(plataforma.copiadas.empty());
}

TEST_F(ServicoCopiarImagem, RefusesIdsTheCacheWouldNotName) {
  // The file sits one level above midia/chat-eu, just where "../segredo" would lead if the id were
  // joined to the folder as it stands. The expected text is the one for a bad id, not the one for
  // a picture that is gone.
  teste::escreverArquivo(pasta.pastaDeDados() / "midia" / "segredo.jpg", "fora");
  for (const std::string& id : {std::string("../segredo"), std::string(""), std::string("a.b"), std::string(65, 'a')})
    EXPECT_EQ(copiar(id), falha("Arquivo inválido")) << id;
  EXPECT_TRUE(plataforma.copiadas.empty());
}

TEST_F(ServicoCopiarImagem, NeedsAnOpenAccountAndAWindow) {
  // Closes the account that SetUp opened. No picture "ab" exists yet either, so this also shows
  // that the account is checked before the picture.
  ASSERT_TRUE(estado.trocarConta(std::nullopt));
  EXPECT_EQ(copiar("ab"), falha("Nenhuma conta aberta"));

  ASSERT_TRUE(estado.trocarConta("eu"));
  // With the account open and the picture in place, the window is the one thing lacking.
  teste::escreverArquivo(midia() / "ab.jpg", "bytes");
  teste::PlataformaDeTeste semJanela;
  EXPECT_EQ(chamarServico(semJanela, "shell/copiar_imagem", {{"id", "ab"}}, estado),
            falha("Não há janela para copiar a foto."));
}

TEST_F(ServicoCopiarImagem, PassesOnWhyThePictureCouldNotBeCopied) {
  teste::escreverArquivo(midia() / "ab.jpg", "não é uma foto");
  // The service does not judge the file's content: the platform is still asked, and its failure
  // comes back word for word.
  plataforma.copia = falha("Não deu para copiar");
  EXPECT_EQ(copiar("ab"), falha("Não deu para copiar"));
}

}  // namespace
}  // namespace dz
