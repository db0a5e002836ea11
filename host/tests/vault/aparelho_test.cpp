/*
 * Checks how the device id is read, kept or replaced, and the exact JSON built from it. Test and
 * code meet in "aparelho.txt": the test writes it in a temporary data folder before the call and,
 * where a new id is due, reads it back afterwards. The folder object therefore has to exist before
 * idDoAparelho runs.
 */
#include "vault/aparelho.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/plataforma_de_teste.hpp"

namespace dz::vault {
namespace {

std::string conteudo(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  return {std::istreambuf_iterator<char>(entrada), {}};
}

// The fixed 4 is the UUID version and [89ab] its variant digit.
const std::regex uuidV4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

TEST(Aparelho, KeepsAnIdOfEightOrMoreCharactersAndReplacesTheRest) {
  struct Caso {
    const char* descricao;
    std::optional<std::string> arquivo;
    std::optional<std::string> mantido;  // nothing: a new UUID
  };
  // The invalid UTF-8 case has nine bytes, so its encoding alone gets it replaced, not its length.
  const std::vector<Caso> casos{
      {"sem arquivo", std::nullopt, std::nullopt},
      {"com espaços e fim de linha", "  id-do-pc-123 \n", "id-do-pc-123"},
      {"oito caracteres de dois bytes", "áéíóúãõç", "áéíóúãõç"},
      {"sete caracteres", "1234567", std::nullopt},
      {"só espaços", "   \n", std::nullopt},
      {"UTF-8 inválido", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7", std::nullopt},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    // A fresh folder per case keeps an id written by one case from being found by the next.
    teste::PastaTemporaria pasta;
    const auto arquivo = pasta.pastaDeDados() / "aparelho.txt";
    if (caso.arquivo) teste::escreverArquivo(arquivo, *caso.arquivo);
    const auto id = idDoAparelho();
    ASSERT_TRUE(id) << id.error();
    if (caso.mantido) {
      EXPECT_EQ(*id, *caso.mantido);
      continue;
    }
    EXPECT_TRUE(std::regex_match(*id, uuidV4)) << *id;
    EXPECT_EQ(conteudo(arquivo), *id) << "written without a line end";
    EXPECT_EQ(idDoAparelho().value(), *id) << "the next call answers the same id";
  }
}

TEST(Aparelho, DescribesTheComputer) {
  teste::PastaTemporaria pasta;
  teste::escreverArquivo(pasta.pastaDeDados() / "aparelho.txt", "abcdefgh");
  teste::PlataformaDeTeste plataforma;
  Estado estado;
  Contexto contexto{estado, plataforma};
  const auto descricao = aparelho(contexto, Chamada{});
  ASSERT_TRUE(descricao);
  // Comparing the dumped text also fixes the order of the members.
  EXPECT_EQ(descricao->dump(), R"({"deviceId":"abcdefgh","deviceName":"Dovuro Zezirezov no Linux","sistema":"Linux"})");
}

}  // namespace
}  // namespace dz::vault
