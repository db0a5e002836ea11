/*
 * Checks which addresses may be passed on to the desktop. Accepted ones are put only to
 * recusaDoAbridor, where nullopt means no objection, so the test itself never asks for a page or
 * mail program to be opened; refused ones also go through abrirEndereco, which must fail with the
 * same text.
 */
#include "shell/linux/abridor.hpp"

#include <gtest/gtest.h>

namespace dz::shell {
namespace {

constexpr const char* recusa = "Endereço não aceito: só dá para abrir endereços http, https, mailto e tel.";

TEST(Abridor, HandsOnlyWebMailAndPhoneAddressesToTheSystem) {
  for (const char* aceito : {"http://exemplo.com.br/", "https://exemplo.com.br/ajuda?x=1#y", "HTTPS://EXEMPLO.COM.BR",
                             "mailto:oi@exemplo.com.br", "tel:+5511987654321"})
    EXPECT_EQ(recusaDoAbridor(aceito), std::nullopt) << aceito;

  // The near misses matter most: a leading space, "https" with no colon, an empty scheme in ":",
  // and "httpx", which merely starts like an accepted scheme.
  for (const char* recusado :
       {"javascript:alert(1)", "file:///etc/passwd", "ftp://exemplo.com.br", "data:text/html,<b>oi</b>",
        "dovuro://vincular?p=1", "smb://servidor/pasta", "exemplo.com.br", "", ":", " https://exemplo.com.br", "https",
        "httpx://exemplo.com.br", "/usr/bin/xterm"}) {
    EXPECT_EQ(recusaDoAbridor(recusado), recusa) << recusado;
    EXPECT_EQ(abrirEndereco(recusado), falha(recusa)) << recusado;
  }
}

}  // namespace
}  // namespace dz::shell
