// Linked into every test program that opens stores: the program gets a keyring of its own, a private D-Bus session
// with an unlocked GNOME Keyring in a temporary home, named in DBUS_SESSION_BUS_ADDRESS before any test talks to the
// bus (the host's binaries the tests start inherit it). The tests of one program run one after another, so none
// races another for an account's key, and the programs ctest runs side by side never share a keyring.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

std::string saidaDe(const std::string& comando) {
  std::string saida;
  if (FILE* tubo = popen(comando.c_str(), "r")) {
    char bloco[512];
    while (std::fgets(bloco, sizeof bloco, tubo)) saida += bloco;
    pclose(tubo);
  }
  return saida;
}

constexpr const char* perguntarDono =
    "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
    "org.freedesktop.DBus.";

class Chaveiro : public ::testing::Environment {
 public:
  void SetUp() override {
    char modelo[] = "/tmp/dz-chaveiro-XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr);
    casa_ = modelo;
    const std::string linhas =
        saidaDe("dbus-daemon --session --fork --print-address=1 --print-pid=1 --address=unix:tmpdir=/tmp");
    const auto quebra = linhas.find('\n');
    ASSERT_NE(quebra, std::string::npos) << "dbus-daemon did not start";
    const std::string endereco = linhas.substr(0, quebra);
    barramento_ = static_cast<pid_t>(std::atoi(linhas.c_str() + quebra + 1));
    ASSERT_GT(barramento_, 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", endereco.c_str(), 1);
    const std::string casa = "'" + casa_.string() + "'";
    ASSERT_EQ(std::system(("printf senha-de-teste | HOME=" + casa + " XDG_DATA_HOME=" + casa + " XDG_RUNTIME_DIR=" +
                           casa + " gnome-keyring-daemon --unlock --components=secrets >/dev/null")
                              .c_str()),
              0);
    for (int i = 0; i < 100; ++i) {
      if (saidaDe(std::string(perguntarDono) + "NameHasOwner org.freedesktop.secrets").find("true") !=
          std::string::npos)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "the keyring did not come up on the private bus";
  }

  void TearDown() override {
    // The keyring by its own id, read from the bus, then the bus.
    const std::string dono = saidaDe(std::string(perguntarDono) + "GetConnectionUnixProcessID org.freedesktop.secrets");
    if (const auto inicio = dono.find("uint32 "); inicio != std::string::npos) {
      const pid_t chaveiro = static_cast<pid_t>(std::atoi(dono.c_str() + inicio + 7));
      if (chaveiro > 0) kill(chaveiro, SIGTERM);
    }
    if (barramento_ > 0) kill(barramento_, SIGTERM);
    std::error_code ignorado;
    std::filesystem::remove_all(casa_, ignorado);
  }

 private:
  std::filesystem::path casa_;
  pid_t barramento_ = -1;
};

[[maybe_unused]] const auto* registrado = ::testing::AddGlobalTestEnvironment(new Chaveiro);

}  // namespace
