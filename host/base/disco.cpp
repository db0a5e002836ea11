#include "base/disco.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace dz {

namespace fs = std::filesystem;

namespace {

constexpr mode_t modoDoUsuario = 0644;  // less what the umask takes
constexpr mode_t modoPrivado = 0600;
constexpr mode_t modoDePastaPrivada = 0700;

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

enum class Modo { doUsuario, privado };

// A private file is set to its mode after the open: the umask may have taken less than the mode asks, or more, and
// a file already there keeps the mode it had.
Resultado<void> ajustarModo(const Descritor& fd, Modo modo) {
  if (modo == Modo::privado && ::fchmod(fd.get(), modoPrivado) != 0) return falha(textoDoSistema(errno));
  return {};
}

Resultado<void> escreverTudo(const Descritor& fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto escritos = ::write(fd.get(), bytes.data(), bytes.size());
    if (escritos < 0) {
      if (errno == EINTR) continue;
      return falha(textoDoSistema(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(escritos));
  }
  return {};
}

Resultado<void> gravar(const fs::path& arquivo, std::string_view bytes, Modo modo) {
  Descritor fd(::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                      modo == Modo::privado ? modoPrivado : modoDoUsuario));
  if (fd.get() < 0) return falha(textoDoSistema(errno));
  if (auto feito = ajustarModo(fd, modo); !feito) return feito;
  if (auto feito = escreverTudo(fd, bytes); !feito) return feito;
  if (fd.fechar() != 0) return falha(textoDoSistema(errno));
  return {};
}

Resultado<void> copiar(const fs::path& origem, const fs::path& destino, Modo modo) {
  Descritor de(::open(origem.c_str(), O_RDONLY | O_CLOEXEC));
  if (de.get() < 0) return falha(textoDoSistema(errno));
  struct stat dadosDe;
  if (::fstat(de.get(), &dadosDe) != 0) return falha(textoDoSistema(errno));
  if (!S_ISREG(dadosDe.st_mode)) return falha(textoDoSistema(S_ISDIR(dadosDe.st_mode) ? EISDIR : ENOTSUP));
  // Not truncated on open: the destination may be the origin itself under another name.
  Descritor para(
      ::open(destino.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, modo == Modo::privado ? modoPrivado : modoDoUsuario));
  if (para.get() < 0) return falha(textoDoSistema(errno));
  struct stat dadosPara;
  if (::fstat(para.get(), &dadosPara) != 0) return falha(textoDoSistema(errno));
  if (dadosPara.st_dev == dadosDe.st_dev && dadosPara.st_ino == dadosDe.st_ino) return falha(textoDoSistema(EEXIST));
  if (::ftruncate(para.get(), 0) != 0) return falha(textoDoSistema(errno));
  if (auto feito = ajustarModo(para, modo); !feito) return feito;
  char bloco[65536];
  for (;;) {
    const auto lidos = ::read(de.get(), bloco, sizeof bloco);
    if (lidos < 0) {
      if (errno == EINTR) continue;
      return falha(textoDoSistema(errno));
    }
    if (lidos == 0) break;
    if (auto feito = escreverTudo(para, {bloco, static_cast<std::size_t>(lidos)}); !feito) return feito;
  }
  if (para.fechar() != 0) return falha(textoDoSistema(errno));
  return {};
}

}  // namespace

Resultado<void> gravarBytes(const fs::path& arquivo, std::string_view bytes) {
  return gravar(arquivo, bytes, Modo::doUsuario);
}

Resultado<std::string> lerBytes(const fs::path& arquivo) {
  Descritor fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return falha(textoDoSistema(errno));
  struct stat dados;
  if (::fstat(fd.get(), &dados) != 0) return falha(textoDoSistema(errno));
  if (S_ISDIR(dados.st_mode)) return falha(textoDoSistema(EISDIR));
  std::string conteudo;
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

Resultado<void> copiarArquivo(const fs::path& origem, const fs::path& destino) {
  return copiar(origem, destino, Modo::doUsuario);
}

Resultado<void> gravarPrivado(const fs::path& arquivo, std::string_view bytes) {
  return gravar(arquivo, bytes, Modo::privado);
}

Resultado<void> substituirPrivado(const fs::path& arquivo, std::string_view bytes) {
  fs::path temporario = arquivo;
  temporario += ".tmp";
  if (auto gravado = gravarPrivado(temporario, bytes); !gravado) {
    ::unlink(temporario.c_str());
    return gravado;
  }
  if (::rename(temporario.c_str(), arquivo.c_str()) != 0) return falha(textoDoSistema(errno));
  return {};
}

Resultado<void> copiarPrivado(const fs::path& origem, const fs::path& destino) {
  return copiar(origem, destino, Modo::privado);
}

Resultado<void> tornarPrivado(const fs::path& arquivo) {
  if (::chmod(arquivo.c_str(), modoPrivado) != 0 && errno != ENOENT) return falha(textoDoSistema(errno));
  return {};
}

Resultado<void> criarPastaPrivada(const fs::path& pasta) {
  std::vector<fs::path> faltando;
  for (fs::path atual = pasta; !atual.empty(); atual = atual.parent_path()) {
    struct stat dados;
    if (::stat(atual.c_str(), &dados) == 0) break;
    if (errno != ENOENT) return falha(textoDoSistema(errno));
    faltando.push_back(atual);
    if (atual == atual.parent_path()) break;
  }
  for (auto nivel = faltando.rbegin(); nivel != faltando.rend(); ++nivel) {
    if (::mkdir(nivel->c_str(), modoDePastaPrivada) != 0) {
      // Another thread may have made it in the meantime, owner-only as well.
      std::error_code erro;
      if (errno == EEXIST && fs::is_directory(*nivel, erro)) continue;
      return falha(textoDoSistema(errno == EEXIST ? ENOTDIR : errno));
    }
    // What the umask took from the owner is given back, so the app can use its own folder.
    if (::chmod(nivel->c_str(), modoDePastaPrivada) != 0) return falha(textoDoSistema(errno));
  }
  return {};
}

void tirarAcessoDosOutros(const fs::path& raiz) {
  constexpr auto dosOutros = fs::perms::group_all | fs::perms::others_all;
  const auto tirar = [&](const fs::path& caminho, const fs::file_status& estado) {
    if (fs::is_symlink(estado) || (estado.permissions() & dosOutros) == fs::perms::none) return;
    std::error_code ignorado;
    fs::permissions(caminho, dosOutros, fs::perm_options::remove | fs::perm_options::nofollow, ignorado);
  };
  std::error_code erro;
  tirar(raiz, fs::status(raiz, erro));  // the folder itself may be a link to where the user keeps it
  if (erro) return;
  // Folder by folder rather than one recursive iterator, whose first error would end the whole walk: the web view's
  // processes add and remove files under it while this runs.
  std::vector<fs::path> pendentes{raiz};
  while (!pendentes.empty()) {
    const fs::path pasta = std::move(pendentes.back());
    pendentes.pop_back();
    for (fs::directory_iterator entrada(pasta, fs::directory_options::skip_permission_denied, erro), fim;
         !erro && entrada != fim; entrada.increment(erro)) {
      std::error_code semEstado;
      const auto estado = entrada->symlink_status(semEstado);
      if (semEstado) continue;
      tirar(entrada->path(), estado);
      if (fs::is_directory(estado)) pendentes.push_back(entrada->path());
    }
    erro.clear();
  }
}

}  // namespace dz
