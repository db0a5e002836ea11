/*
 * Checks the tooltip for unread conversations, the entry that starts the program with the session,
 * and the choice of the program path to register. The autostart tests point XDG_CONFIG_HOME at a
 * temporary folder, so registering and reading back work on an entry there and not on the user's
 * own. The entry is judged by the command line it yields, not by its raw text. Environment
 * variables are state of the whole process, so each test sets those it depends on before calling
 * the code.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "desktop/inicio_com_o_sistema.hpp"
#include "desktop/selo.hpp"

namespace dz::desktop {
namespace {

TEST(Selo, TooltipNamesTheUnreadConversations) {
  const std::vector<std::pair<std::int64_t, std::string>> casos{
      {0, "Dovuro Zezirezov"},
      {1, "Dovuro Zezirezov · 1 conversa não lida"},
      {2, "Dovuro Zezirezov · 2 conversas não lidas"},
      {12, "Dovuro Zezirezov · 12 conversas não lidas"},
  };
  for (const auto& [total, dica] : casos) EXPECT_EQ(dicaDeNaoLidas(total), dica) << total;
}

class InicioComOSistema : public ::testing::Test {
 protected:
  // The last argument replaces a value already set, so the user's own configuration folder is not
  // used.
  void SetUp() override { setenv("XDG_CONFIG_HOME", (pasta.caminho() / "config").c_str(), 1); }
  std::filesystem::path entrada() const {
    return pasta.caminho() / "config" / "autostart" / "br.com.dovuro.Zezirezov.desktop";
  }
  teste::PastaTemporaria pasta;
};

TEST_F(InicioComOSistema, RegistersTheProgramWithTheSingleArgument) {
  // No entry file exists yet, and that reads as off, not as an error.
  EXPECT_EQ(registradoParaIniciar().value(), false);
  // The space, dollar sign, quotes, percent sign and backslash each have a meaning in an Exec line
  // and would break the command if written bare.
  const std::filesystem::path programa = "/opt/Meu App/bin/dz$1 \"100%\"\\x";
  ASSERT_TRUE(registrarParaIniciar(true, programa));
  EXPECT_EQ(registradoParaIniciar().value(), true);

  // What a session manager runs: the Exec value, unescaped and split like a command line.
  GKeyFile* arquivo = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(arquivo, entrada().c_str(), G_KEY_FILE_NONE, nullptr));
  // Reading through GLib undoes the key file's own escapes; the percent signs and the shell-like
  // quoting are undone in the two steps after it.
  gchar* exec = g_key_file_get_string(arquivo, "Desktop Entry", "Exec", nullptr);
  std::string semPercentuais;
  for (const char* c = exec; *c; ++c) {
    semPercentuais += *c;
    // A doubled percent sign stands for one, so the second is skipped: "100%%" becomes "100%".
    if (*c == '%' && c[1] == '%') ++c;
  }
  gint argc = 0;
  gchar** argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(semPercentuais.c_str(), &argc, &argv, nullptr));
  // Two arguments show that the space in the path did not split it.
  ASSERT_EQ(argc, 2);
  EXPECT_EQ(std::string(argv[0]), programa.string());
  EXPECT_EQ(std::string(argv[1]), "--com-o-sistema");
  g_strfreev(argv);
  g_free(exec);
  g_key_file_free(arquivo);

  ASSERT_TRUE(registrarParaIniciar(false, programa));
  EXPECT_EQ(registradoParaIniciar().value(), false);
  EXPECT_TRUE(registrarParaIniciar(false, programa)) << "removing twice is no failure";
}

TEST(ProgramaAtual, IsTheInstalledProgramThatHandedOverToANewerVersion) {
  // Without the variable the answer falls back to the running executable, as /proc/self/exe names
  // it.
  unsetenv("DOVURO_LANCADOR");
  EXPECT_EQ(programaAtual().value(), std::filesystem::read_symlink("/proc/self/exe"));
  // A self-installed version's folder is removed two updates later; the system must keep starting /usr/bin's.
  setenv("DOVURO_LANCADOR", "/usr/bin/dovuro-zezirezov", 1);
  EXPECT_EQ(programaAtual().value(), "/usr/bin/dovuro-zezirezov");
  setenv("DOVURO_LANCADOR", "relativo/dovuro-zezirezov", 1);
  EXPECT_EQ(programaAtual().value(), std::filesystem::read_symlink("/proc/self/exe")) << "only an absolute path";
  unsetenv("DOVURO_LANCADOR");
}

TEST_F(InicioComOSistema, AnEntryTheUserTurnedOffCountsAsOff) {
  // Either key can turn the entry off, and a file with neither counts as on.
  const std::vector<std::pair<std::string, bool>> casos{
      {"[Desktop Entry]\nType=Application\nExec=x --com-o-sistema\n", true},
      {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=x\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
  };
  for (const auto& [conteudo, ligado] : casos) {
    teste::escreverArquivo(entrada(), conteudo);
    EXPECT_EQ(registradoParaIniciar().value(), ligado) << conteudo;
  }
  teste::escreverArquivo(entrada(), "isto não é um arquivo de entrada");
  EXPECT_FALSE(registradoParaIniciar()) << "an unreadable entry is an error, not a silent no";
}

}  // namespace
}  // namespace dz::desktop
