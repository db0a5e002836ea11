/*
 * Covers two separate rules for notifications: which page may be granted the permission, and how
 * message text is escaped before it is shown as a notification body.
 */
#include <gtest/gtest.h>

#include "shell/linux/notificacoes_freedesktop.hpp"
#include "shell/permissoes.hpp"

namespace dz::shell {
namespace {

TEST(Permissoes, NotificationsForTheAppsOwnPageOnly) {
  struct Caso {
    Permissao pedida;
    const char* endereco;
    bool concedida;
  };
  const Caso casos[] = {
      {Permissao::notificacoes, "app://localhost/index.html", true},
      {Permissao::notificacoes, "app://localhost/", true},
      {Permissao::notificacoes, "app://localhost", true},
      {Permissao::notificacoes, "app://localhost.outro/index.html", false},
      {Permissao::notificacoes, "app://localhost:8080/index.html", false},
      {Permissao::notificacoes, "app://localhost@outro/index.html", false},
      {Permissao::notificacoes, "app://outro/app://localhost/", false},
      {Permissao::notificacoes, "http://localhost/index.html", false},
      {Permissao::notificacoes, "https://exemplo.com.br/", false},
      {Permissao::notificacoes, "about:blank", false},
      {Permissao::notificacoes, "", false},
      {Permissao::outra, "app://localhost/index.html", false},
      {Permissao::outra, "https://exemplo.com.br/", false},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(concederPermissao(caso.pedida, caso.endereco), caso.concedida)
        << caso.endereco << (caso.pedida == Permissao::outra ? " (outra permissão)" : "");
}

// Notification servers may read the body as markup, so all five special characters become entities
// and the user sees the text as it was typed.
TEST(NotificacoesFreedesktop, BodiesCarryNoMarkupOfTheirOwn) {
  EXPECT_EQ(corpoSemMarcacao("Carla: <b>oi</b> & <a href=\"x\">'link'</a>"),
            "Carla: &lt;b&gt;oi&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;&apos;link&apos;&lt;/a&gt;");
  // Emoji, double spaces and punctuation pass through unchanged.
  EXPECT_EQ(corpoSemMarcacao("Bruno: 📷 Foto  (+2)"), "Bruno: 📷 Foto  (+2)");
  EXPECT_EQ(corpoSemMarcacao(""), "");
}

}  // namespace
}  // namespace dz::shell
