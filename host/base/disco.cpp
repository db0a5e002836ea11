/*
 * Moves whole files between memory and disk with plain POSIX calls, turning a failure into the
 * system's text for its errno. Descritor owns the descriptor in both directions, so an early
 * return closes it; writing also closes it explicitly, because there the result of the close
 * counts.
 */
#include "base/disco.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dz {

namespace {

std::string textoDoSistema(int erro) { return std::strerror(erro); }

class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return fd_; }
  /// Closes now, so a failure of the close itself (a full disk on some file systems) is seen.
  int fechar() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

}  // namespace

Resultado<void> gravarBytes(const std::filesystem::path& arquivo, std::string_view bytes) {
  Descritor fd(::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return falha(textoDoSistema(errno));
  // A write may take fewer bytes than asked: if 10 are left and 4 go out, the view shrinks to the
  // other 6 and the loop goes on with those.
  while (!bytes.empty()) {
    const auto escritos = ::write(fd.get(), bytes.data(), bytes.size());
    if (escritos < 0) {
      if (errno == EINTR) continue;
      return falha(textoDoSistema(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(escritos));
  }
  if (fd.fechar() != 0) return falha(textoDoSistema(errno));
  return {};
}

Resultado<std::string> lerBytes(const std::filesystem::path& arquivo) {
  Descritor fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return falha(textoDoSistema(errno));
  struct stat dados;
  if (::fstat(fd.get(), &dados) != 0) return falha(textoDoSistema(errno));
  // Opening a folder read-only succeeds, so it is refused here.
  if (S_ISDIR(dados.st_mode)) return falha(textoDoSistema(EISDIR));
  std::string conteudo;
  // The size only saves reallocations; the loop reads until end of file, so a file that grew
  // meanwhile still fits.
  conteudo.reserve(static_cast<std::size_t>(dados.st_size));
  char bloco[65536];
  for (;;) {
    const auto lidos = ::read(fd.get(), bloco, sizeof bloco);
    if (lidos < 0) {
      if (errno == EINTR) continue;
      return falha(textoDoSistema(errno));
    }
    if (lidos == 0) break;
    conteudo.append(bloco, static_cast<std::size_t>(lidos));
  }
  return conteudo;
}

}  // namespace dz
