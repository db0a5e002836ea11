/*
 * Runs the version comparison over a table of text pairs, each with the ordering it must give, or
 * with no value where one side is not a well-formed version.
 */
#include "atualizacao/versoes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dz::atualizacao {
namespace {

struct Comparacao {
  std::string a, b;
  // No value means the pair is refused, which stays apart from equal: "1.0" against "1.0.0" is
  // equal because a missing part counts as 0, while "0.3." gets no ordering at all.
  std::optional<std::strong_ordering> esperado;
};

TEST(CompararVersoes, ComparesPartByPartAsNumbersAndRefusesWhatIsNotAVersion) {
  using std::strong_ordering;
  // Rows near a limit come in pairs: a part of nine digits is compared, one of ten is refused.
  const Comparacao casos[] = {
      {"0.3.1", "0.3.0", strong_ordering::greater},
      {"0.3.0", "0.3.0", strong_ordering::equal},
      {"0.2.9", "0.3.0", strong_ordering::less},
      {"0.3.10", "0.3.9", strong_ordering::greater},
      {"1.0.0", "0.99.99", strong_ordering::greater},
      {"0.10", "0.9.9", strong_ordering::greater},
      {"1.0", "1.0.0", strong_ordering::equal},
      {"1.0.1", "1.0", strong_ordering::greater},
      {"007.1", "7.1", strong_ordering::equal},
      {"999999999.0", "1.0", strong_ordering::greater},
      {"", "0.3.0", std::nullopt},
      {"0.3.", "0.3.0", std::nullopt},
      {".3.0", "0.3.0", std::nullopt},
      {"0..3", "0.3.0", std::nullopt},
      {"0.3.0-beta", "0.3.0", std::nullopt},
      {"v0.3.1", "0.3.0", std::nullopt},
      {"0.3.-1", "0.3.0", std::nullopt},
      {" 0.3.1", "0.3.0", std::nullopt},
      {"1234567890.0", "0.3.0", std::nullopt},
      {"0.3.0", "abc", std::nullopt},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(compararVersoes(caso.a, caso.b), caso.esperado) << caso.a << " vs " << caso.b;
}

}  // namespace
}  // namespace dz::atualizacao
