/*
 * Checks what the app's own URL schemes serve and to whom: the embedded page with its content
 * policy, media files from disk, and the origin check for IPC calls. Page requests are answered
 * from a path alone, while resolverAsset also takes the media folder and returns a status and the
 * resolved file. The media tests build a real folder tree with symbolic links, because the
 * decision depends on where a path finally leads.
 */
#include "shell/esquemas.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"

namespace dz::shell {
namespace {

TEST(EsquemaApp, ServesTheEmbeddedPageUnderTheContentPolicy) {
  for (const char* caminho : {"/", "/index.html"}) {
    const auto resposta = responderApp(caminho);
    ASSERT_EQ(resposta.status, 200) << caminho;
    EXPECT_NE(resposta.corpo.find("<title>Dovuro Zezirezov</title>"), std::string::npos);
    // The header list is compared whole and in order, so an extra header fails too.
    const std::vector<std::pair<std::string, std::string>> esperados{{"Content-Type", "text/html; charset=utf-8"},
                                                                     {"Content-Security-Policy", politicaDeConteudo}};
    EXPECT_EQ(resposta.cabecalhos, esperados);
  }
  for (const char* arquivo : {"/app.js", "/app.css", "/logo.png"}) EXPECT_EQ(responderApp(arquivo).status, 200);
  EXPECT_EQ(responderApp("/../etc/passwd").status, 404);
  EXPECT_EQ(responderApp("/nada.js").status, 404);
}

TEST(EsquemaApp, PolicyKeepsThePageToItsOwnSchemesAndTheServer) {
  for (const char* diretiva :
       {"default-src 'self'", "img-src 'self' asset: asset://localhost https: http://127.0.0.1:*",
        "style-src 'self' 'unsafe-inline'", "font-src 'self' data:",
        "connect-src 'self' ipc: ipc://localhost asset: asset://localhost https: wss:", "frame-src 'none'",
        "child-src 'none'", "frame-ancestors 'none'"})
    EXPECT_NE(politicaDeConteudo.find(diretiva), std::string::npos) << diretiva;
  // A script-src directive would take the place of default-src for scripts, so its mere presence
  // fails the test, whatever sources it lists.
  EXPECT_EQ(politicaDeConteudo.find("script-src"), std::string::npos) << "scripts fall back to 'self' only";
}

class EsquemaAsset : public ::testing::Test {
 protected:
  // The folder midiax shares its first letters with midia, which would fool a plain text prefix
  // check. Of the two links inside midia, "fora" leads out of it and "dentro" leads to a file
  // within.
  void SetUp() override {
    midia = pasta.caminho() / "midia";
    teste::escreverArquivo(midia / "chat-u1" / "a.png", "png");
    teste::escreverArquivo(pasta.caminho() / "segredo.txt", "segredo");
    teste::escreverArquivo(pasta.caminho() / "midiax" / "b.png", "vizinho");
    std::filesystem::create_symlink(pasta.caminho() / "segredo.txt", midia / "fora");
    std::filesystem::create_symlink(midia / "chat-u1" / "a.png", midia / "dentro");
  }
  teste::PastaTemporaria pasta;
  std::filesystem::path midia;
};

TEST_F(EsquemaAsset, ServesOnlyFilesThatResolveInsideTheMediaFolder) {
  const std::string m = midia.string();
  const std::string t = pasta.caminho().string();
  // Paths are percent-decoded before they are judged: "%2E%2E%2F" counts as "../" and is refused.
  // Inside the folder, a missing file or a directory gives 404. Paths leading outside, the folder
  // itself, relative paths, an encoded NUL and a malformed escape such as "%zz" give 403.
  const std::vector<std::pair<std::string, int>> casos{
      {m + "/chat-u1/a.png", 200},
      {m + "/chat-u1/./../chat-u1/a.png", 200},
      {m + "/dentro", 200},
      {m + "/chat-u1/sumido.png", 404},
      {m + "/chat-u1", 404},
      {m + "/../segredo.txt", 403},
      {m + "/%2e%2e/segredo.txt", 403},
      {m + "/%2E%2E%2Fsegredo.txt", 403},
      {m + "/fora", 403},
      {m + "x/b.png", 403},
      {m, 403},
      {t + "/segredo.txt", 403},
      {"/etc/passwd", 403},
      {"chat-u1/a.png", 403},
      {m + "/chat-u1/a.png%00.txt", 403},
      {m + "/chat-u1/%zz", 403},
  };
  for (const auto& [caminho, status] : casos) {
    const auto alvo = resolverAsset(caminho, midia);
    EXPECT_EQ(alvo.status, status) << caminho;
    if (status == 200) {
      // The accepted paths all lead to the same a.png, and the result must be its canonical path,
      // with links and dot segments already resolved.
      EXPECT_EQ(alvo.arquivo, std::filesystem::canonical(midia / "chat-u1" / "a.png"));
    }
  }
}

// The origin has to be equal as a whole: a longer host, another scheme or even a trailing slash is
// refused.
TEST(EsquemaIpc, AcceptsOnlyThePagesOwnOrigin) {
  EXPECT_TRUE(origemDoIpcPermitida("app://localhost"));
  for (const char* origem :
       {"", "null", "http://localhost", "app://localhost.evil", "https://app.localhost", "app://localhost/"})
    EXPECT_FALSE(origemDoIpcPermitida(origem)) << origem;
}

}  // namespace
}  // namespace dz::shell
