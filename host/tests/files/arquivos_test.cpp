// The file commands on real folders, with downloads from a real server on loopback.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "apoio/comandos_de_teste.hpp"
#include "apoio/servidor_http.hpp"
#include "files/comandos_de_arquivos.hpp"
#include "files/nome_seguro.hpp"

namespace dz {
namespace {

namespace fs = std::filesystem;
using teste::escreverArquivo;
using teste::PedidoRecebido;
using teste::RespostaDeTeste;

using teste::lerArquivo;

// Wraps a message as a failed result, so that a test can compare the whole answer, failure and
// text, in one EXPECT_EQ.
Resultado<Json> erro(const std::string& texto) { return std::unexpected(texto); }

TEST(NomeSeguro, KeepsOneHarmlessPathComponent) {
  const std::string e = "\xc3\xa9";  // é, two bytes
  std::string cento30;
  for (int i = 0; i < 130; ++i) cento30 += e;
  // Separators, reserved characters and control characters each become one underscore, outer dots
  // are dropped, and a name with nothing left becomes "arquivo". The control character case is
  // split into pieces because \x would otherwise swallow the hex letters b, c and d that follow;
  // U+0085 takes two bytes, hence the length of 8. The limit counts characters, not bytes: 130
  // two-byte letters are cut to 120, which is 240 bytes, so no letter is split.
  const std::pair<std::string, std::string> casos[] = {
      {"a/b:c.pdf", "a_b_c.pdf"},
      {"..relatorio.pdf.", "relatorio.pdf"},
      {"...", "arquivo"},
      {"", "arquivo"},
      {"..", "arquivo"},
      {"<>|?*\"\\", "_______"},
      {std::string("a\x01"
                   "b\x7f"
                   "c\xc2\x85"
                   "d",
                   8),
       "a_b_c_d"},
      {std::string(200, 'x'), std::string(120, 'x')},
      {cento30, cento30.substr(0, 240)},
      {"relatório final.PDF", "relatório final.PDF"},
  };
  for (const auto& [nome, seguro] : casos) EXPECT_EQ(arquivos::nomeSeguro(nome), seguro) << nome;
}

// The body repeats the requested path, so a test can tell downloaded bytes from cached ones and
// see which address was fetched.
RespostaDeTeste rotas(const PedidoRecebido& p) {
  if (p.caminho.starts_with("/ok/")) return {200, {}, "bytes de " + p.caminho};
  return {404, {}, "nada"};
}

class ArquivosTest : public teste::ComandosDeTeste {
 protected:
  void SetUp() override {
    abrirConta();
    // HOME and the user-dirs file together decide the downloads folder: $HOME/Baixados resolves to
    // casa/Baixados inside the temporary folder, which is what downloads() returns. The unusual
    // folder name shows that the setting is honoured.
    setenv("HOME", (pasta.caminho() / "casa").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pasta.caminho() / "config").c_str(), 1);
    escreverArquivo(pasta.caminho() / "config" / "user-dirs.dirs",
                    "# comentário\nXDG_DESKTOP_DIR=\"$HOME/Mesa\"\nXDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n");
  }
  fs::path downloads() const { return pasta.caminho() / "casa" / "Baixados"; }
  fs::path arquivos() const { return pasta.pastaDeDados() / "arquivos"; }

  // Calls the opening code directly rather than by command name, so that a recording function
  // replaces the desktop's opener. Each target is recorded before falhaDoAbridor is consulted, so
  // abertos also lists attempts that then fail.
  Resultado<Json> abrir(Json args) {
    Chamada chamada;
    chamada.args = std::move(args);
    auto ctx = contexto();
    return arquivos::abrirArquivoCom(ctx, chamada, [this](const fs::path& alvo) -> Resultado<void> {
      abertos.push_back(alvo);
      if (falhaDoAbridor) return falha(*falhaDoAbridor);
      return {};
    });
  }

  teste::ServidorDeTeste servidor{rotas};
  std::vector<fs::path> abertos;
  std::optional<std::string> falhaDoAbridor;
};

TEST_F(ArquivosTest, DownloadsFolderGetsTheFirstFreeNumberedName) {
  escreverArquivo(downloads() / "foto.jpg", "1");
  escreverArquivo(downloads() / "foto (2).jpg", "2");
  escreverArquivo(downloads() / "LEIAME", "x");
  // The number goes before the extension and starts at 2: with foto.jpg and foto (2).jpg taken,
  // the next is foto (3).jpg. LEIAME has no extension, so its number goes at the end. The last two
  // names show that cleaning happens before the file is written.
  const struct {
    const char* nome;
    const char* escrito;
  } casos[] = {{"foto.jpg", "foto (3).jpg"}, {"LEIAME", "LEIAME (2)"}, {"a/b.txt", "a_b.txt"}, {".oculto", "oculto"}};
  for (const auto& caso : casos) {
    const auto salvo = chamar("salvar_em_downloads", {{"url", servidor.endereco("/ok/x")}, {"nome", caso.nome}});
    EXPECT_EQ(salvo, Resultado<Json>((downloads() / caso.escrito).string())) << caso.nome;
    EXPECT_EQ(lerArquivo(downloads() / caso.escrito), "bytes de /ok/x");
  }
  EXPECT_EQ(lerArquivo(downloads() / "foto.jpg"), "1");
}

TEST_F(ArquivosTest, DownloadsFolderNeverOverwritesWhenEveryNameIsTaken) {
  escreverArquivo(downloads() / "a.txt", "original");
  // Fills the names from a (2).txt to a (9999).txt. With the plain name taken too, the search must
  // give up with an error instead of trying 10000 or replacing a file.
  for (int n = 2; n <= 9999; ++n) escreverArquivo(downloads() / ("a (" + std::to_string(n) + ").txt"), "");
  const auto salvo = chamar("salvar_em_downloads", {{"url", servidor.endereco("/ok/x")}, {"nome", "a.txt"}});
  ASSERT_FALSE(salvo);
  EXPECT_TRUE(salvo.error().starts_with("Não deu para gravar o arquivo: ")) << salvo.error();
  EXPECT_EQ(lerArquivo(downloads() / "a.txt"), "original");
  EXPECT_FALSE(fs::exists(downloads() / "a (10000).txt"));
}

TEST_F(ArquivosTest, DownloadFailuresWriteNothing) {
  EXPECT_EQ(chamar("salvar_em_downloads", {{"url", servidor.endereco("/sumiu")}, {"nome", "x.pdf"}}),
            erro("O arquivo não está mais disponível no servidor."));
  // Nothing is expected to listen on port 1, so the connection itself fails; this gives the
  // network message rather than the one for a file the server no longer has.
  EXPECT_EQ(chamar("salvar_em_downloads", {{"url", "http://127.0.0.1:1/x"}, {"nome", "x.pdf"}}),
            erro("Não deu para baixar o arquivo. Confira a internet."));
  EXPECT_FALSE(fs::exists(downloads() / "x.pdf"));
  const fs::path destino = pasta.caminho() / "escolhido.pdf";
  EXPECT_EQ(chamar("salvar_arquivo", {{"url", servidor.endereco("/sumiu")}, {"local", nullptr}, {"caminho", destino}}),
            erro("O arquivo não está mais disponível no servidor."));
  EXPECT_FALSE(fs::exists(destino));
}

TEST_F(ArquivosTest, SavingTakesTheCachedCopyAndFallsBackToTheDownload) {
  escreverArquivo(pastaDaMidia() / "ab.pdf", "em cache");
  const fs::path destino = pasta.caminho() / "escolhido.pdf";
  escreverArquivo(destino, "antigo");
  // With a null url, success proves that the bytes came from the cache. The destination already
  // holds "antigo", so a path chosen by the user is overwritten, unlike a name in the downloads
  // folder.
  EXPECT_EQ(chamar("salvar_arquivo", {{"url", nullptr}, {"local", pastaDaMidia() / "ab.pdf"}, {"caminho", destino}}),
            Resultado<Json>(nullptr));
  EXPECT_EQ(lerArquivo(destino), "em cache");

  // The local path lies in the media folder but doesn't exist, so the url is used; the next call
  // has neither source and fails.
  EXPECT_EQ(
      chamar("salvar_arquivo",
             {{"url", servidor.endereco("/ok/ab")}, {"local", pastaDaMidia() / "sumiu.pdf"}, {"caminho", destino}}),
      Resultado<Json>(nullptr));
  EXPECT_EQ(lerArquivo(destino), "bytes de /ok/ab");
  EXPECT_EQ(chamar("salvar_arquivo", {{"url", nullptr}, {"local", pastaDaMidia() / "sumiu.pdf"}, {"caminho", destino}}),
            erro("O arquivo não está neste computador"));
  // The source is present this time, so the error is about writing: the destination's folder is
  // missing, and the system's text is appended.
  EXPECT_EQ(chamar("salvar_arquivo", {{"url", nullptr},
                                      {"local", pastaDaMidia() / "ab.pdf"},
                                      {"caminho", pasta.caminho() / "nao-existe" / "x.pdf"}}),
            erro("Não deu para gravar o arquivo: No such file or directory"));
}

TEST_F(ArquivosTest, ALocalPathOutsideTheAccountsMediaCountsAsAbsent) {
  const fs::path segredo = pasta.caminho() / "casa" / "segredo.txt";
  escreverArquivo(segredo, "não pode sair");
  escreverArquivo(pastaDaMidia("outra") / "cd.txt", "de outra conta");
  fs::create_directories(pastaDaMidia());
  fs::create_symlink(segredo, pastaDaMidia() / "atalho.txt");
  const fs::path destino = pasta.caminho() / "copia.txt";
  // Five ways to leave the media folder or not name a file in it: a direct path, a climb through
  // "..", a symbolic link whose own name is inside, another account's media, and the folder
  // itself. Each must give the same answer as a missing file, both when saving and when opening.
  for (const fs::path& local : {segredo, pastaDaMidia() / ".." / ".." / ".." / ".." / "casa" / "segredo.txt",
                                pastaDaMidia() / "atalho.txt", pastaDaMidia("outra") / "cd.txt", pastaDaMidia()}) {
    EXPECT_EQ(chamar("salvar_arquivo", {{"url", nullptr}, {"local", local}, {"caminho", destino}}),
              erro("O arquivo não está neste computador"))
        << local;
    EXPECT_EQ(abrir({{"url", nullptr}, {"local", local}, {"nome", "x.txt"}, {"id", "i1"}}),
              erro("O arquivo não está neste computador"))
        << local;
  }
  EXPECT_FALSE(fs::exists(destino));
  EXPECT_TRUE(abertos.empty());
  // With no account open there is no media folder to accept, so even an existing file is refused.
  ASSERT_TRUE(estado.trocarConta(std::nullopt));
  escreverArquivo(pastaDaMidia() / "ef.txt", "sem conta aberta");
  EXPECT_EQ(chamar("salvar_arquivo", {{"url", nullptr}, {"local", pastaDaMidia() / "ef.txt"}, {"caminho", destino}}),
            erro("O arquivo não está neste computador"));
}

TEST_F(ArquivosTest, OpeningKeepsOneCopyPerAttachmentAndOpensItEachTime) {
  const Json args{
      {"url", servidor.endereco("/ok/doc")}, {"local", nullptr}, {"nome", "nota:fiscal.pdf"}, {"id", "../id1"}};
  EXPECT_EQ(abrir(args), Resultado<Json>(nullptr));
  EXPECT_EQ(abrir(args), Resultado<Json>(nullptr));
  // The id becomes a folder name under the same rules as file names: "../id1" turns into ".._id1",
  // then loses its leading dots and ends as "_id1", which stays inside arquivos().
  const fs::path alvo = arquivos() / "_id1" / "nota_fiscal.pdf";
  EXPECT_EQ(abertos, (std::vector<fs::path>{alvo, alvo}));
  EXPECT_EQ(lerArquivo(alvo), "bytes de /ok/doc");
  // Two openings but one request: the second reuses the copy on disk.
  EXPECT_EQ(servidor.pedidos().size(), 1u);

  escreverArquivo(pastaDaMidia() / "cc.jpg", "foto em cache");
  EXPECT_EQ(abrir({{"url", nullptr}, {"local", pastaDaMidia() / "cc.jpg"}, {"nome", "f.jpg"}, {"id", "cc"}}),
            Resultado<Json>(nullptr));
  EXPECT_EQ(lerArquivo(arquivos() / "cc" / "f.jpg"), "foto em cache");

  EXPECT_EQ(abrir({{"url", servidor.endereco("/sumiu")}, {"local", nullptr}, {"nome", "g.jpg"}, {"id", "dd"}}),
            erro("O arquivo não está mais disponível no servidor."));
  EXPECT_FALSE(fs::exists(arquivos() / "dd" / "g.jpg"));
  falhaDoAbridor = "Nenhum aplicativo para este tipo de arquivo";
  // The copy from the first calls still exists, so the only thing left to fail is the opener,
  // whose text must reach the caller unchanged.
  EXPECT_EQ(abrir(args), erro("Nenhum aplicativo para este tipo de arquivo"));
}

TEST_F(ArquivosTest, CallsOpeningOneAttachmentAtOnceAllSucceed) {
  // The server answers every call together, with a body large enough for the writes to overlap.
  constexpr int chamadas = 6;
  const std::string grande(4 << 20, 'x');
  std::mutex mutex;
  std::condition_variable todos;
  int chegados = 0;
  // Holds every reply until all six requests have arrived, so no call can find a finished copy
  // before the others start downloading. The ten-second limit keeps the test from hanging if fewer
  // arrive. The server is declared after the mutex, condition and body it captures, so it is
  // destroyed before them.
  teste::ServidorDeTeste lento([&](const PedidoRecebido&) -> RespostaDeTeste {
    std::unique_lock trava(mutex);
    ++chegados;
    todos.notify_all();
    todos.wait_for(trava, std::chrono::seconds(10), [&] { return chegados == chamadas; });
    return {200, {}, grande};
  });
  const Json args{{"url", lento.endereco("/doc")}, {"local", nullptr}, {"nome", "doc.bin"}, {"id", "mesmo"}};
  std::vector<std::future<Resultado<Json>>> respostas;
  for (int i = 0; i < chamadas; ++i)
    respostas.push_back(std::async(std::launch::async, [&] {
      // Each thread builds its own call and context and uses an opener that does nothing; the
      // fixture's abrir() would have several threads appending to abertos without a lock.
      Chamada chamada;
      chamada.args = args;
      auto ctx = contexto();
      return arquivos::abrirArquivoCom(ctx, chamada, [](const fs::path&) -> Resultado<void> { return {}; });
    }));
  for (auto& resposta : respostas) EXPECT_EQ(resposta.get(), Resultado<Json>(nullptr));
  EXPECT_EQ(lerArquivo(arquivos() / "mesmo" / "doc.bin"), grande);
  // Counts the folder's entries: only doc.bin may remain, so any temporary file used by the six
  // writers must have been moved or removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(arquivos() / "mesmo"), fs::directory_iterator()), 1)
      << "no partial file is left behind";
}

TEST_F(ArquivosTest, ShowingAMissingFileAnswersTheSystemText) {
  EXPECT_EQ(chamar("mostrar_na_pasta", {{"caminho", (pasta.caminho() / "nada.pdf").string()}}),
            erro("No such file or directory"));
}

}  // namespace
}  // namespace dz
