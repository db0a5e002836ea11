#include "atualizacao/instalacao.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "atualizacao/pacote.hpp"
#include "atualizacao/versoes.hpp"
#include "base/pasta_de_dados.hpp"

namespace dz::atualizacao {

namespace {

constexpr const char* nomeDoLink = "atual";

std::unexpected<std::string> falhaDoSistema(int erro) {
  return falha(prefixoFalhaAoInstalar + std::system_category().message(erro));
}

// A rename is only durable once its folder is.
void sincronizarPasta(const std::filesystem::path& pasta) {
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Resultado<void> conferirExecutavel(const std::filesystem::path& pasta) {
  const auto executavel = pasta / nomeDoExecutavel;
  struct stat info {};
  if (::lstat(executavel.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return falha(textoPacoteCorrompido);
  if (::chmod(executavel.c_str(), 0700) != 0) return falhaDoSistema(errno);
  return {};
}

// Moves the unpacked folder into place. One already there is swapped out in the same step, so "atual" never names a
// missing folder, and what it held ends in `provisoria`, which the caller removes.
Resultado<void> colocar(const std::filesystem::path& provisoria, const std::filesystem::path& destino) {
  if (::renameat2(AT_FDCWD, provisoria.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EEXIST) return falhaDoSistema(errno);
  if (::renameat2(AT_FDCWD, provisoria.c_str(), AT_FDCWD, destino.c_str(), RENAME_EXCHANGE) != 0)
    return falhaDoSistema(errno);
  return {};
}

// A new link beside the old one, renamed over it: readers see the old target or the new, never none.
Resultado<void> apontarAtual(const std::filesystem::path& versoes, std::string_view versao) {
  const auto novo = versoes / (".atual-" + std::to_string(::getpid()));
  ::unlink(novo.c_str());
  if (::symlink(std::string(versao).c_str(), novo.c_str()) != 0) return falhaDoSistema(errno);
  if (::rename(novo.c_str(), (versoes / nomeDoLink).c_str()) != 0) {
    const int erro = errno;
    ::unlink(novo.c_str());
    return falhaDoSistema(erro);
  }
  return {};
}

// Each update would otherwise leave one more copy of the app behind. The version just replaced stays, to go back to
// by hand; a failure to remove an older one only costs disk space.
void apagarVersoesAntigas(const std::filesystem::path& versoes, std::string_view nova, std::string_view anterior) {
  std::error_code erro;
  for (const auto& item : std::filesystem::directory_iterator(versoes, erro)) {
    const auto nome = item.path().filename().string();
    if (nome == nova || nome == anterior || !versaoValida(nome) || !item.is_directory(erro) || item.is_symlink(erro))
      continue;
    std::filesystem::remove_all(item.path(), erro);
  }
}

}  // namespace

Resultado<std::filesystem::path> pastaDeVersoes() {
  auto dados = pastaDeDados();
  if (!dados) return falha(dados.error());
  return *dados / "versoes";
}

std::string nomeDoPacote(std::string_view versao) {
  return std::string(nomeDoExecutavel) + "-" + std::string(versao) + "-linux-x86_64.tar.gz";
}

std::optional<std::string> versaoAtual(const std::filesystem::path& versoes) {
  std::error_code erro;
  const auto alvo = std::filesystem::read_symlink(versoes / nomeDoLink, erro).string();
  if (erro || !versaoValida(alvo)) return std::nullopt;
  return alvo;
}

Resultado<void> instalarVersao(const std::filesystem::path& versoes, std::string_view versao, std::string_view pacote) {
  static std::mutex instalando;
  std::lock_guard trava(instalando);
  std::error_code erro;
  std::filesystem::create_directories(versoes, erro);
  if (erro) return falha(prefixoFalhaAoInstalar + erro.message());
  if (::chmod(versoes.c_str(), 0700) != 0) return falhaDoSistema(errno);

  // mkdtemp makes it 0700; the dot keeps it out of any version's name.
  std::string modelo = (versoes / ".novo-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) return falhaDoSistema(errno);
  const std::filesystem::path provisoria = modelo;
  const auto anterior = versaoAtual(versoes);

  auto instalado = [&]() -> Resultado<void> {
    if (auto desempacotado = desempacotar(pacote, provisoria); !desempacotado) return desempacotado;
    if (auto conferido = conferirExecutavel(provisoria); !conferido) return conferido;
    sincronizarPasta(provisoria);
    if (auto colocado = colocar(provisoria, versoes / std::string(versao)); !colocado) return colocado;
    if (auto apontado = apontarAtual(versoes, versao); !apontado) return apontado;
    sincronizarPasta(versoes);
    // Reinstalling the running version has no earlier one to keep apart from it.
    if (anterior && *anterior != versao) apagarVersoesAntigas(versoes, versao, *anterior);
    return {};
  }();
  std::filesystem::remove_all(provisoria, erro);
  return instalado;
}

}  // namespace dz::atualizacao
