/*
 * Checks how a package is unpacked, how a version is installed and which executable the launcher
 * then picks, all on real files in a temporary folder. An install puts each version in a folder
 * named after it and points the link `atual` at the newest install; the launcher tests begin with
 * such an install and ask executavelMaisNovo what to start. Packages that are refused must leave
 * neither files nor a moved link.
 */
#include "atualizacao/instalacao.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apoio/pasta_temporaria.hpp"
#include "atualizacao/apoio_de_atualizacao.hpp"
#include "atualizacao/lancador.hpp"
#include "atualizacao/pacote.hpp"

namespace dz::atualizacao {
namespace {

namespace fs = std::filesystem;
using teste::EntradaDoTar;
using Tipo = EntradaDoTar::Tipo;

// lstat reads a link itself and not what it points to. The mask keeps the permission, setuid,
// setgid and sticky bits, and -1 for a missing path can equal no real mode.
int modo(const fs::path& caminho) {
  struct stat info {};
  return ::lstat(caminho.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The iterator throws if the folder does not exist. The refusal tests therefore need `versoes` to
// be there and empty after a failed install.
std::vector<std::string> conteudo(const fs::path& pasta) {
  std::vector<std::string> nomes;
  for (const auto& item : fs::recursive_directory_iterator(pasta)) nomes.push_back(item.path().string());
  return nomes;
}

class Instalacao : public ::testing::Test {
 protected:
  teste::PastaTemporaria pasta;
  // Built from `pasta`, so it must stay declared after it. Nothing creates the folder here; that
  // is left to instalarVersao.
  const fs::path versoes = pasta.caminho() / "versoes";
};

TEST_F(Instalacao, UnpacksFoldersAndFilesOwnerOnly) {
  const auto destino = pasta.caminho() / "destino";
  fs::create_directories(destino);
  // The names with a leading "./" must land in the destination all the same. No entry names
  // share/icons and its parents, so unpacking has to create them. Modes lose the group and other
  // bits: 0755 becomes 0700 and 0644 becomes 0600.
  const auto pacote = teste::tarGz({{"./", Tipo::pasta, "", 0755},
                                    {"./dovuro-zezirezov", Tipo::arquivo, "binário", 0755},
                                    {"share/icons/hicolor/32x32/apps/logo.png", Tipo::arquivo, "png", 0644}});
  ASSERT_TRUE(desempacotar(pacote, destino));
  EXPECT_EQ(teste::lerArquivo(destino / "dovuro-zezirezov"), "binário");
  EXPECT_EQ(modo(destino / "dovuro-zezirezov"), 0700);
  EXPECT_EQ(modo(destino / "share/icons/hicolor/32x32/apps/logo.png"), 0600);
  EXPECT_EQ(modo(destino / "share/icons"), 0700);
}

TEST_F(Instalacao, RefusesEntriesThatCouldReachOutsideItsFolderAndLeavesNothingBehind) {
  // In the first link case the second entry would be written through the link, to /tmp/fora, if
  // the link were made. In the last case each entry is fine alone and only the second use of the
  // name is refused.
  const std::vector<std::pair<const char*, std::vector<EntradaDoTar>>> casos = {
      {"absolute path", {{"/tmp/dz-fora", Tipo::arquivo, "x"}}},
      {"dot-dot", {{"share/../../fora", Tipo::arquivo, "x"}}},
      {"dot-dot alone", {{"..", Tipo::pasta}}},
      {"symbolic link", {{"share", Tipo::linkSimbolico, "/tmp"}, {"share/fora", Tipo::arquivo, "x"}}},
      {"relative symbolic link", {{"dovuro-zezirezov", Tipo::linkSimbolico, "../../bin/sh"}}},
      {"hard link", {{"dovuro-zezirezov", Tipo::linkFisico, "/etc/passwd"}}},
      {"repeated file", {{"dovuro-zezirezov", Tipo::arquivo, "a", 0755}, {"dovuro-zezirezov", Tipo::arquivo, "b"}}},
  };
  for (const auto& [nome, entradas] : casos) {
    // The refused entry comes after a good one, so a partial unpack would show.
    auto comecoBom = entradas;
    comecoBom.insert(comecoBom.begin(), {"leia-me", Tipo::arquivo, "ok"});
    EXPECT_EQ(instalarVersao(versoes, "0.3.1", teste::tarGz(comecoBom)), falha(textoPacoteCorrompido)) << nome;
    EXPECT_EQ(conteudo(versoes), std::vector<std::string>{}) << nome;
  }
  // The absolute path names a real place outside the temporary folder, which the listing of
  // `versoes` would not show.
  EXPECT_FALSE(fs::exists("/tmp/dz-fora"));
}

TEST_F(Instalacao, RefusesWhatIsNotAPackageOfTheApp) {
  // The cut package starts as good gzip but ends after 60 bytes. The last two are sound archives
  // that lack a regular file named dovuro-zezirezov at the top.
  const std::pair<const char*, std::string> casos[] = {
      {"not gzip", "isto não é um pacote"},
      {"truncated", teste::pacoteValido().substr(0, 60)},
      {"no executable", teste::tarGz({{"share/leia-me", Tipo::arquivo, "x"}})},
      {"executable is a folder", teste::tarGz({{"dovuro-zezirezov/", Tipo::pasta}})},
  };
  for (const auto& [nome, pacote] : casos) {
    EXPECT_EQ(instalarVersao(versoes, "0.3.1", pacote), falha(textoPacoteCorrompido)) << nome;
    EXPECT_EQ(conteudo(versoes), std::vector<std::string>{}) << nome;
  }
}

TEST_F(Instalacao, SwitchesTheLinkToTheNewVersionAndKeepsThePreviousOne) {
  ASSERT_TRUE(instalarVersao(versoes, "0.3.1", teste::pacoteValido("primeira")));
  // The target is the bare folder name, relative to the link, so the link does not depend on where
  // `versoes` lies.
  EXPECT_EQ(fs::read_symlink(versoes / "atual"), "0.3.1");
  ASSERT_TRUE(instalarVersao(versoes, "0.3.2", teste::pacoteValido("segunda")));
  EXPECT_EQ(fs::read_symlink(versoes / "atual"), "0.3.2");
  EXPECT_EQ(versaoAtual(versoes), "0.3.2");
  EXPECT_EQ(teste::lerArquivo(versoes / "atual/dovuro-zezirezov"), "segunda");
  EXPECT_EQ(teste::lerArquivo(versoes / "0.3.1/dovuro-zezirezov"), "primeira");
  EXPECT_EQ(modo(versoes), 0700);
  EXPECT_EQ(modo(versoes / "0.3.2"), 0700);
  EXPECT_EQ(modo(versoes / "0.3.2/dovuro-zezirezov"), 0700);

  // The same version again replaces its folder whole; a failed install leaves the link where it was.
  ASSERT_TRUE(instalarVersao(versoes, "0.3.2", teste::pacoteValido("de novo")));
  EXPECT_EQ(teste::lerArquivo(versoes / "atual/dovuro-zezirezov"), "de novo");
  // The link must still name 0.3.2, and the listing below shows that neither a 0.3.3 folder nor
  // any temporary one was left.
  EXPECT_EQ(instalarVersao(versoes, "0.3.3", "lixo"), falha(textoPacoteCorrompido));
  EXPECT_EQ(versaoAtual(versoes), "0.3.2");
  std::vector<std::string> nomes;
  for (const auto& item : fs::directory_iterator(versoes)) nomes.push_back(item.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted before they are compared.
  std::ranges::sort(nomes);
  EXPECT_EQ(nomes, (std::vector<std::string>{"0.3.1", "0.3.2", "atual"}));
}

TEST_F(Instalacao, KeepsOnlyTheNewVersionAndTheOneItReplaced) {
  // The third install replaces 0.3.2, so 0.3.2 stays as the previous version and 0.3.1 goes.
  for (const char* versao : {"0.3.1", "0.3.2", "0.3.3"})
    ASSERT_TRUE(instalarVersao(versoes, versao, teste::pacoteValido(versao)));
  fs::create_directories(versoes / "notas");
  std::vector<std::string> nomes;
  for (const auto& item : fs::directory_iterator(versoes)) nomes.push_back(item.path().filename().string());
  std::ranges::sort(nomes);
  EXPECT_EQ(nomes, (std::vector<std::string>{"0.3.2", "0.3.3", "atual", "notas"}));
}

// Starts each test with 0.3.1 installed and linked, and with `eu` as the running program, a file
// outside `versoes`. The version passed to executavelMaisNovo is the one the running program
// claims to be.
class Lancador : public Instalacao {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instalarVersao(versoes, "0.3.1", teste::pacoteValido("nova")));
    escreverEu();
  }
  void escreverEu() { teste::escreverArquivo(eu, "esta"); }
  const fs::path eu = pasta.caminho() / "bin/dovuro-zezirezov";
};

TEST_F(Lancador, StartsTheLinkedVersionOnlyWhenItIsNewerThanThisOne) {
  // The answer goes through the version's own folder, not through `atual`. Against the linked
  // 0.3.1, a program at 0.3.0 is older, one at 0.3.1 is equal, and one at 0.3.10 is newer because
  // 10 is greater than 1; only the first gives way. A missing folder means nothing to start.
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.0", eu), versoes / "0.3.1/dovuro-zezirezov");
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.1", eu), std::nullopt);
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.10", eu), std::nullopt);
  EXPECT_EQ(executavelMaisNovo(pasta.caminho() / "nenhuma", "0.3.0", eu), std::nullopt);
}

TEST_F(Lancador, NeverStartsItselfAgain) {
  // A package whose binary reports an older version than its folder's name: run from there, it finds itself.
  const auto la = versoes / "0.3.1/dovuro-zezirezov";
  // By number alone 0.3.1 would win over 0.3.0, and the program would start itself again without
  // end; that it is the same file has to stop it.
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.0", la), std::nullopt);
  // The same file under another name is still itself.
  fs::remove(eu);
  // The old file goes first because a hard link cannot be made over an existing name. The two
  // paths now differ but lead to one file, so comparing paths would not be enough.
  fs::create_hard_link(la, eu);
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.0", eu), std::nullopt);
}

TEST_F(Lancador, IgnoresAVersionWithoutItsProgramOrALinkToNoVersion) {
  // Three broken states in turn: no program in the linked folder, a folder where the program
  // should be, and a link whose target is not a version name.
  fs::remove(versoes / "0.3.1/dovuro-zezirezov");
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.0", eu), std::nullopt);
  fs::create_directories(versoes / "0.3.1/dovuro-zezirezov");
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.0", eu), std::nullopt);
  fs::remove(versoes / "atual");
  fs::create_directory_symlink("../../fora", versoes / "atual");
  EXPECT_EQ(executavelMaisNovo(versoes, "0.3.0", eu), std::nullopt);
}

}  // namespace
}  // namespace dz::atualizacao
