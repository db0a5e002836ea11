// The vault through the bridge, against a real Secret Service: each test gets a D-Bus session of its own with an
// unlocked GNOME Keyring in a temporary home, and a dovuro-ponte on that bus.
#include <gtest/gtest.h>

#include <memory>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "base/resultado.hpp"

namespace dz {
namespace {

const std::string ponte = std::string(DZ_BINARIOS) + "/dovuro-ponte";
constexpr const char* segredo = "token-do-cofre";

// No service directory is listed, so this bus has nothing to activate when a name is asked for.
constexpr const char* barramentoSemServicos = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)";

// Each test calls iniciar first and then talks to the bridge through chamar. A porta of 0 means no
// bridge answered, and TearDown then skips the farewell call.
class Cofre : public ::testing::Test {
 protected:
  void iniciar(bool comChaveiro) {
    // The path after the script becomes $0, so it needs no escaping inside it. With exec the
    // bridge takes the shell's place.
    std::vector<std::string> argumentos{"--", "sh", "-c", "exec \"$0\"", ponte};
    if (comChaveiro) {
      // Index 3 is the script. The && starts the bridge only once the keyring command succeeds,
      // and discarding its output leaves the bridge's line as the first one, from which the port
      // is read.
      argumentos[3] =
          "echo -n senha-de-teste | gnome-keyring-daemon --unlock --components=secrets >/dev/null && " + argumentos[3];
    } else {
      // A bus that can start no service, so no keyring comes up on demand either.
      teste::escreverArquivo(pasta.caminho() / "barramento.conf", barramentoSemServicos);
      // The option has to stand before "--", as what follows that is the command to run.
      argumentos.insert(argumentos.begin(), "--config-file=" + (pasta.caminho() / "barramento.conf").string());
    }
    processo = std::make_unique<teste::Processo>(
        "/usr/bin/dbus-run-session", argumentos,
        std::map<std::string, std::string>{{"DOVURO_PONTE_TOKEN", segredo}, {"HOME", pasta.caminho().string()}});
    porta = teste::portaDaLinha(processo->primeiraLinha());
    ASSERT_NE(porta, 0u);
  }
  void TearDown() override {
    // Ending the bridge ends its private bus, and the keyring with it.
    if (porta) chamar("sair_do_app", Json::object());
    if (processo) processo->esperar(10);
  }
  std::pair<int, Json> chamar(const std::string& comando, const Json& args) {
    const auto resposta =
        teste::postar(porta, "/" + comando, args.dump(), {{"Authorization", std::string("Bearer ") + segredo}});
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, so the
    // comparison fails instead of the test throwing.
    return {resposta.status, Json::parse(resposta.corpo, nullptr, false)};
  }

  // Declared before processo, so it is destroyed after it and the home folder outlives the process
  // using it.
  teste::PastaTemporaria pasta;
  std::unique_ptr<teste::Processo> processo;
  unsigned porta = 0;
};

// A missing entry reads as 200 with null. The second write replaces the first, and its
// JSON-looking text must come back as a plain string. Deleting "sessao" must leave "historico.u1"
// alone.
TEST_F(Cofre, KeepsOneTextPerNameAndTellsAMissingEntryFromAFailure) {
  iniciar(true);
  EXPECT_EQ(chamar("cofre_ler", {{"nome", "sessao"}}), std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_gravar", {{"nome", "sessao"}, {"valor", "primeiro"}}), std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_gravar", {{"nome", "sessao"}, {"valor", R"({"token":"ç✓"})"}}),
            std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_ler", {{"nome", "sessao"}}), std::pair(200, Json(R"({"token":"ç✓"})")));
  EXPECT_EQ(chamar("cofre_gravar", {{"nome", "historico.u1"}, {"valor", "chave"}}), std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_apagar", {{"nome", "sessao"}}), std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_ler", {{"nome", "sessao"}}), std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_apagar", {{"nome", "sessao"}}), std::pair(200, Json(nullptr))) << "missing is no failure";
  EXPECT_EQ(chamar("cofre_ler", {{"nome", "historico.u1"}}), std::pair(200, Json("chave")));
}

TEST_F(Cofre, ATextWithANulCharacterIsRefusedRatherThanCutShort) {
  iniciar(true);
  ASSERT_EQ(chamar("cofre_gravar", {{"nome", "sessao"}, {"valor", "inteiro"}}), std::pair(200, Json(nullptr)));
  // Six letters, the NUL and "x" make eight; without the length the name would end at "sessao", an
  // entry that exists.
  const std::string comNulo("sessao\0x", 8);
  for (const auto& [comando, args] : std::vector<std::pair<std::string, Json>>{
           {"cofre_gravar", {{"nome", "outra"}, {"valor", std::string("ab\0cd", 5)}}},
           {"cofre_gravar", {{"nome", comNulo}, {"valor", "trocado"}}},
           {"cofre_ler", {{"nome", comNulo}}},
           {"cofre_apagar", {{"nome", comNulo}}},
       }) {
    EXPECT_EQ(chamar(comando, args).first, 400) << args.dump();
  }
  // The refused calls must have had no effect: "outra" was not created, and "sessao" was neither
  // overwritten with "trocado" nor deleted.
  EXPECT_EQ(chamar("cofre_ler", {{"nome", "outra"}}), std::pair(200, Json(nullptr)));
  EXPECT_EQ(chamar("cofre_ler", {{"nome", "sessao"}}), std::pair(200, Json("inteiro")));
}

TEST_F(Cofre, WithoutASecretServiceEveryOperationAnswersTheStoresText) {
  iniciar(false);
  for (const auto& [comando, args] :
       std::vector<std::pair<std::string, Json>>{{"cofre_ler", {{"nome", "sessao"}}},
                                                 {"cofre_gravar", {{"nome", "sessao"}, {"valor", "x"}}},
                                                 {"cofre_apagar", {{"nome", "sessao"}}}}) {
    const auto [status, corpo] = chamar(comando, args);
    EXPECT_EQ(status, 400) << comando;
    ASSERT_TRUE(corpo.is_string()) << comando;
    // The store's own message names the D-Bus service it could not reach; finding it here shows
    // that the text passes through unchanged enough to diagnose.
    EXPECT_NE(corpo.get<std::string>().find("org.freedesktop.secrets"), std::string::npos) << corpo;
  }
}

}  // namespace
}  // namespace dz
