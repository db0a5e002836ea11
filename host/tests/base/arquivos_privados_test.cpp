// What the app keeps on disk is its owner's alone whatever the umask: each writer, run under a umask that lets
// everybody read, leaves no bit for the group or others in the data folder; an install from before is tightened at
// start; and what the user saves outside the app's folders still follows the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "apoio/comandos_de_teste.hpp"
#include "apoio/servidor_http.hpp"
#include "base/disco.hpp"
#include "base/pasta_de_dados.hpp"
#include "desktop/preferencias.hpp"
#include "files/comandos_de_arquivos.hpp"
#include "store/abertura.hpp"
#include "store/conexao.hpp"
#include "vault/aparelho.hpp"
#include "vault/cofre.hpp"

namespace dz {
namespace {

namespace fs = std::filesystem;
using teste::escreverArquivo;
using teste::lerArquivo;

// Permission bits of the entry itself: lstat does not follow a link, so a link is not judged by
// its target. A path that cannot be read gives 0, which fails a comparison with 0600 but would
// pass a check for loose bits, so tests that rely on the latter check existence separately.
mode_t modo(const fs::path& caminho) {
  struct stat dados;
  return ::lstat(caminho.c_str(), &dados) == 0 ? dados.st_mode & 07777 : 0;
}

// Every entry under `raiz`, itself included, that the group or others have a bit on ("<mode> <path>"). Links are
// not followed: their own mode means nothing.
std::vector<std::string> abertosAosOutros(const fs::path& raiz) {
  std::vector<std::string> abertos;
  const auto anotar = [&](const fs::path& caminho) {
    // The mask 077 keeps the group's and others' bits: 0644 leaves 044 and is listed, 0700 leaves
    // 0 and is not.
    if (const auto m = modo(caminho); (m & 077) != 0 && !fs::is_symlink(caminho))
      abertos.push_back((std::ostringstream() << std::oct << m << ' ' << caminho.string()).str());
  };
  // The iterator below yields what is inside the folder and not the folder, so the root is noted
  // by itself.
  anotar(raiz);
  for (const auto& entrada : fs::recursive_directory_iterator(raiz)) anotar(entrada.path());
  return abertos;
}

// The mode is set after the file exists because a mode given at creation would be cut by the
// umask; set this way, 0666 stays 0666.
void criarComModo(const fs::path& arquivo, std::string_view conteudo, mode_t m) {
  escreverArquivo(arquivo, conteudo);
  fs::permissions(arquivo, static_cast<fs::perms>(m));
}

// The body names the path asked for, so a test can tell which address a saved file came from:
// "/doc" gives "bytes de /doc".
teste::RespostaDeTeste rotas(const teste::PedidoRecebido& p) { return {200, {}, "bytes de " + p.caminho}; }

// The umask belongs to the whole process, so the fixture clears it before each test and puts the
// earlier one back afterwards. With 0 in force nothing is masked away, and a writer that leaves
// the mode to the system shows up with bits for the group or others.
class ArquivosPrivados : public teste::ComandosDeTeste {
 protected:
  void SetUp() override { umaskAnterior_ = ::umask(0); }
  void TearDown() override { ::umask(umaskAnterior_); }

  // Calls the command's function directly with an opener that reports success and does nothing, so
  // the file is fetched or copied as usual but no program is started to show it.
  Resultado<Json> abrirArquivo(Json args) {
    Chamada chamada;
    chamada.args = std::move(args);
    auto ctx = contexto();
    return arquivos::abrirArquivoCom(ctx, chamada, [](const fs::path&) -> Resultado<void> { return {}; });
  }

  teste::ServidorDeTeste servidor{rotas};

 private:
  mode_t umaskAnterior_ = 0;
};

TEST_F(ArquivosPrivados, TheStoreAndItsWalAndShmAreOwnerOnlyNewOrLeftLooseByAnEarlierRun) {
  // Each round uses its own account name, hence its own database file, within the same data
  // folder.
  for (const bool antigo : {false, true}) {
    SCOPED_TRACE(antigo ? "left by an earlier run, still open there" : "new");
    const std::string conta = antigo ? "antigo" : "novo";
    const auto arquivo = store::arquivoDoBanco(pasta.pastaDeDados(), conta);
    // Declared outside the block below so that the earlier connection is still open when the
    // account is opened: SQLite removes the -wal and -shm files when the last connection closes,
    // and there would be nothing loose left to tighten.
    ConexaoAberta anterior{nullptr, nullptr};
    if (antigo) {
      // What SQLite alone makes under this umask: 0644 files, with the -wal and -shm of a run that did not end,
      // encrypted with the account's key as that run kept it.
      fs::create_directories(pasta.pastaDeDados());
      const auto chave = store::novaChaveDoBanco();
      ASSERT_TRUE(vault::gravarNoCofre(store::entradaDaChave(conta), store::chaveEmTexto(chave)));
      anterior = std::move(*store::Conexao::abrir(arquivo));
      ASSERT_TRUE(store::aplicarChave(anterior->handle(), chave));
      // The insert is what gives the -wal file content; switching the journal mode alone would not
      // leave a row in it.
      ASSERT_TRUE(anterior->executar("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
      // A database in WAL mode makes no rollback journal, so one is planted by hand to cover that
      // name as well.
      criarComModo(arquivo.string() + "-journal", "", 0666);
      // Confirms the starting point: without a loose file here, the 0600 expected later would
      // prove nothing about tightening.
      ASSERT_EQ(modo(arquivo.string() + "-wal"), 0644u);
    }
    abrirConta(conta);
    // A write through the app's own connection makes sure the -wal and -shm files exist for the
    // new account too.
    ASSERT_TRUE(chamar("estado_gravar", {{"chave", "k"}, {"valor", "v"}}));
    for (const char* sufixo : {"", "-wal", "-shm"}) EXPECT_EQ(modo(arquivo.string() + sufixo), 0600u) << sufixo;
    if (antigo) {
      EXPECT_EQ(modo(arquivo.string() + "-journal"), 0600u);
    }
  }
  EXPECT_EQ(modo(pasta.pastaDeDados()), 0700u);
}

TEST_F(ArquivosPrivados, PreferencesAndTheDeviceFileAreReplacedOwnerOnly) {
  // Both files are planted with 0666 under their final names, so a writer that reused the existing
  // file would keep the loose mode and fail the checks below.
  criarComModo(pasta.pastaDeDados() / "preferencias.json", "[true, true, true]", 0666);
  criarComModo(pasta.pastaDeDados() / "aparelho.txt", "curto", 0666);
  ASSERT_TRUE(desktop::escreverPreferencias({false, true, false}));
  ASSERT_TRUE(vault::idDoAparelho());
  EXPECT_EQ(modo(pasta.pastaDeDados() / "preferencias.json"), 0600u);
  EXPECT_EQ(modo(pasta.pastaDeDados() / "aparelho.txt"), 0600u);
  EXPECT_FALSE(fs::exists(pasta.pastaDeDados() / "preferencias.json.tmp"));
  EXPECT_FALSE(fs::exists(pasta.pastaDeDados() / "aparelho.txt.tmp"));

  // In a data folder not there yet, the folder and its missing parents are made owner-only too.
  fs::remove_all(pasta.caminho() / "dados");
  ASSERT_TRUE(desktop::escreverPreferencias({true, true, true}));
  // The walk starts at the parent that was removed, so the folders created on the way down are
  // checked along with the file.
  EXPECT_EQ(abertosAosOutros(pasta.caminho() / "dados"), std::vector<std::string>{});
}

TEST_F(ArquivosPrivados, ReceivedDownloadedPreparedAndOpenedMediaIsOwnerOnly) {
  abrirConta();
  // The source sits outside the data folder with 0644; a copy that carried its mode along would be
  // listed with 044 at the end.
  const fs::path escolhido = pasta.caminho() / "escolhido.pdf";
  criarComModo(escolhido, "do usuário", 0644);
  ASSERT_TRUE(chamarBruto("midia_receber", "foto", {{"x-id", "a1"}, {"x-mime", "image/jpeg"}}));
  // One request leaves two files, the media as b2.png and its thumbnail as b2.mini.jpg.
  const auto baixados = chamar("midia_baixar", {{"pedidos",
                                                 {{{"id", "b2"},
                                                   {"url", servidor.endereco("/b2")},
                                                   {"thumbnailUrl", servidor.endereco("/b2m")},
                                                   {"mimeType", "image/png"}}}}});
  ASSERT_TRUE(baixados) << baixados.error();
  ASSERT_TRUE(
      chamar("midia_preparar", {{"origem", escolhido}, {"id", "c3"}, {"mime", "application/pdf"}, {"limite", 99}}));
  ASSERT_TRUE(
      abrirArquivo({{"url", servidor.endereco("/doc")}, {"local", nullptr}, {"nome", "doc.pdf"}, {"id", "d4"}}));
  // Has to follow midia_preparar, which leaves the c3.pdf used here as the source. The text "do
  // usuário" thus travels from escolhido.pdf through the cache into copia.pdf.
  ASSERT_TRUE(
      abrirArquivo({{"url", nullptr}, {"local", pastaDaMidia() / "c3.pdf"}, {"nome", "copia.pdf"}, {"id", "e5"}}));

  // The sweep at the end sees just the files that exist, so a step that wrote nothing would slip
  // through it; these checks rule that out first.
  for (const auto* nome : {"a1.jpg", "b2.png", "b2.mini.jpg", "c3.pdf", "provisorios.json"})
    EXPECT_TRUE(fs::exists(pastaDaMidia() / nome)) << nome;
  EXPECT_EQ(lerArquivo(pasta.pastaDeDados() / "arquivos" / "d4" / "doc.pdf"), "bytes de /doc");
  EXPECT_EQ(lerArquivo(pasta.pastaDeDados() / "arquivos" / "e5" / "copia.pdf"), "do usuário");
  EXPECT_EQ(abertosAosOutros(pasta.pastaDeDados()), std::vector<std::string>{});
}

TEST_F(ArquivosPrivados, WhatTheUserSavesOutsideKeepsTheUmasksMode) {
  abrirConta();
  ASSERT_TRUE(chamarBruto("midia_receber", "em cache", {{"x-id", "ab"}, {"x-mime", "application/pdf"}}));
  const auto local = pastaDaMidia() / "ab.pdf";
  const fs::path salvo = pasta.caminho() / "salvo.pdf";
  const fs::path baixado = pasta.caminho() / "baixado.pdf";
  ::umask(022);
  // Under the 022 set above, a file created with 0666 ends as 0644. The cached source was written
  // before that, so the two modes differ and a copied mode would be noticed.
  ASSERT_TRUE(chamar("salvar_arquivo", {{"url", nullptr}, {"local", local}, {"caminho", salvo}}));
  ASSERT_TRUE(chamar("salvar_arquivo", {{"url", servidor.endereco("/x")}, {"local", nullptr}, {"caminho", baixado}}));
  EXPECT_EQ(lerArquivo(salvo), "em cache");
  EXPECT_EQ(modo(salvo), 0644u) << "not the cache's owner-only mode";
  EXPECT_EQ(modo(baixado), 0644u);

  // Saving the cached file onto itself must not truncate it on the way.
  EXPECT_EQ(chamar("salvar_arquivo", {{"url", nullptr}, {"local", local}, {"caminho", local}}),
            Resultado<Json>(falha("Não deu para gravar o arquivo: File exists")));
  // The refusal is not enough by itself: a copy that opened its target for truncation before
  // failing would give an error and still lose the bytes.
  EXPECT_EQ(lerArquivo(local), "em cache");
}

TEST_F(ArquivosPrivados, StartUpTightensAnEarlierInstallWithoutFollowingLinks) {
  const auto dados = pasta.pastaDeDados();
  const fs::path deFora = pasta.caminho() / "de-fora.txt";
  criarComModo(deFora, "de outro lugar", 0644);
  for (const auto* nome : {"chat-u.db", "chat-u.db-wal", "preferencias.json", "aparelho.txt", "midia/chat-u/f.jpg",
                           "midia/chat-u/provisorios.json", "arquivos/i/doc.pdf",
                           "webview/localstorage/app.localstorage", "webview-cache/WebKitCache/Version 17/salt"})
    criarComModo(dados / nome, "x", 0666);
  // An executable shows that tightening removes bits instead of setting one fixed mode: 0755
  // becomes 0700, where a plain 0600 would stop the program from running.
  criarComModo(dados / "versoes" / "0.3.1" / "dovuro-zezirezov", "x", 0755);
  for (const auto& entrada : fs::recursive_directory_iterator(dados))
    if (entrada.is_directory()) fs::permissions(entrada.path(), static_cast<fs::perms>(0755));
  // The loop above reaches the folders inside, not the data folder itself, so that one is loosened
  // here.
  fs::permissions(dados, static_cast<fs::perms>(0777));
  fs::create_symlink(deFora, dados / "midia" / "ligacao");
  // Makes sure something is loose beforehand; otherwise the empty list expected below would hold
  // even if the call did nothing.
  ASSERT_FALSE(abertosAosOutros(dados).empty());

  apertarPastaDeDados();

  EXPECT_EQ(abertosAosOutros(dados), std::vector<std::string>{});
  EXPECT_EQ(modo(dados), 0700u);
  EXPECT_EQ(modo(dados / "midia" / "chat-u"), 0700u);
  EXPECT_EQ(modo(dados / "chat-u.db"), 0600u);
  EXPECT_EQ(modo(dados / "versoes" / "0.3.1" / "dovuro-zezirezov"), 0700u) << "the owner keeps what it had";
  EXPECT_EQ(modo(deFora), 0644u) << "a link's target outside is not the app's";
}

}  // namespace
}  // namespace dz
