/*
 * Checks the spelling languages derived from a locale list: pt_BR leads, and names with an
 * encoding or modifier, empty names, C and POSIX add nothing.
 */
#include "shell/linux/ortografia.hpp"

#include <gtest/gtest.h>

namespace dz::shell {
namespace {

TEST(IdiomasDaOrtografia, BrazilianPortugueseFirstThenTheLocalesPlainNamesOnce) {
  using Lista = std::vector<std::string>;
  EXPECT_EQ(idiomasDaOrtografia({"C"}), (Lista{"pt_BR"}));
  EXPECT_EQ(idiomasDaOrtografia({"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}), (Lista{"pt_BR", "en_US", "en"}));
  // pt_BR is already in front, so the locale's own entry must not add it a second time.
  EXPECT_EQ(idiomasDaOrtografia({"pt_BR.UTF-8", "pt_BR", "pt", "C"}), (Lista{"pt_BR", "pt"}));
  EXPECT_EQ(idiomasDaOrtografia({"sr_RS@latin", "sr_RS", "", "POSIX"}), (Lista{"pt_BR", "sr_RS"}));
}

}  // namespace
}  // namespace dz::shell
