/*
 * Checks the state that commands share: the open account and the local store, which are filled and
 * cleared together but locked apart. Each missing part answers its own error text.
 */
#include "base/estado.hpp"

#include "store/conexao.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"

namespace dz {
namespace {

// The callback itself succeeds, so an error here comes from `comBanco`.
Resultado<int> usar(Estado& estado) {
  return estado.comBanco([](store::Conexao&) -> Resultado<int> { return 1; });
}

TEST(Estado, StartsEmptyWithTheTextsTheCommandsAnswer) {
  Estado estado;
  EXPECT_EQ(estado.conta().error(), "Nenhuma conta aberta");
  EXPECT_EQ(usar(estado).error(), "Banco local ainda não foi aberto");
}

TEST(Estado, OpeningGivesBothFieldsAndClearingTakesThemAway) {
  teste::PastaTemporaria pasta;
  Estado estado;
  ASSERT_TRUE(estado.abrir("u1", *store::Conexao::abrir(pasta.caminho() / "a.db")));
  EXPECT_EQ(estado.conta().value(), "u1");
  EXPECT_EQ(usar(estado).value(), 1);
  ASSERT_TRUE(estado.limpar());
  EXPECT_FALSE(estado.conta());
  EXPECT_EQ(usar(estado).error(), "Banco local ainda não foi aberto");
}

TEST(Estado, AFailureWhileHoldingTheStoreLeavesItBusyButTheProcessAlive) {
  teste::PastaTemporaria pasta;
  Estado estado;
  ASSERT_TRUE(estado.abrir("u1", *store::Conexao::abrir(pasta.caminho() / "a.db")));
  // The exception reaches the caller, yet the store stays unusable afterwards: the next use
  // answers "Banco ocupado" instead of running its callback.
  EXPECT_THROW(estado.comBanco([](store::Conexao&) -> Resultado<int> { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(usar(estado).error(), "Banco ocupado");
  EXPECT_EQ(estado.conta().value(), "u1") << "the account lock is separate";
}

}  // namespace
}  // namespace dz
