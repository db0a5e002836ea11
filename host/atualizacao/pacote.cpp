#include "atualizacao/pacote.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

namespace dz::atualizacao {

namespace {

using Leitor = std::unique_ptr<archive, decltype(&archive_read_free)>;

std::unexpected<std::string> falhaDoSistema(int erro) { return falha(std::system_category().message(erro)); }

// The entry's path made of plain parts ("./" and empty parts dropped), empty for the top folder itself; none when it
// is absolute or has a "..".
std::optional<std::filesystem::path> caminhoRelativo(const char* nome) {
  if (!nome || *nome == '\0' || *nome == '/') return std::nullopt;
  std::filesystem::path caminho;
  std::string_view resto(nome);
  while (!resto.empty()) {
    const auto fim = std::min(resto.find('/'), resto.size());
    const auto parte = resto.substr(0, fim);
    if (parte == "..") return std::nullopt;
    if (!parte.empty() && parte != ".") caminho /= parte;
    resto.remove_prefix(std::min(fim + 1, resto.size()));
  }
  return caminho;
}

// Makes each missing folder of `relativo` under `destino` 0700 whatever the umask; a file where a folder should be is
// a package that names one path twice.
Resultado<void> criarPastas(const std::filesystem::path& destino, const std::filesystem::path& relativo) {
  auto pasta = destino;
  for (const auto& parte : relativo) {
    pasta /= parte;
    if (::mkdir(pasta.c_str(), 0700) != 0) {
      if (errno != EEXIST) return falhaDoSistema(errno);
      struct stat info {};
      if (::lstat(pasta.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return falha(textoPacoteCorrompido);
      continue;
    }
    if (::chmod(pasta.c_str(), 0700) != 0) return falhaDoSistema(errno);
  }
  return {};
}

Resultado<void> gravarArquivo(archive* leitor, const std::filesystem::path& destino,
                              const std::filesystem::path& relativo, bool executavel) {
  if (auto pasta = criarPastas(destino, relativo.parent_path()); !pasta) return pasta;
  const auto arquivo = destino / relativo;
  // O_EXCL: a second entry for the same path would silently replace what was checked as the first.
  const int fd =
      ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, executavel ? 0700 : 0600);
  if (fd < 0) return errno == EEXIST ? falha(textoPacoteCorrompido) : falhaDoSistema(errno);
  Resultado<void> resultado;
  const void* bloco = nullptr;
  size_t tamanho = 0;
  la_int64_t posicao = 0;
  la_int64_t escrito = 0;
  while (resultado) {
    const int lido = archive_read_data_block(leitor, &bloco, &tamanho, &posicao);
    if (lido == ARCHIVE_EOF) break;
    if (lido != ARCHIVE_OK) {
      resultado = falha(textoPacoteCorrompido);
      break;
    }
    // Sparse entries skip ahead; the gap stays zeros.
    if (posicao != escrito && ::lseek(fd, posicao, SEEK_SET) < 0) resultado = falhaDoSistema(errno);
    for (size_t feito = 0; resultado && feito < tamanho;) {
      const auto n = ::write(fd, static_cast<const char*>(bloco) + feito, tamanho - feito);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        resultado = falhaDoSistema(errno);
      else
        feito += static_cast<size_t>(n);
    }
    escrito = posicao + static_cast<la_int64_t>(tamanho);
  }
  if (resultado && (::ftruncate(fd, escrito) != 0 || ::fsync(fd) != 0)) resultado = falhaDoSistema(errno);
  ::close(fd);
  return resultado;
}

}  // namespace

Resultado<void> desempacotar(std::string_view pacote, const std::filesystem::path& destino) {
  Leitor leitor(archive_read_new(), archive_read_free);
  if (!leitor) return falha(textoPacoteCorrompido);
  archive_read_support_filter_gzip(leitor.get());
  archive_read_support_format_tar(leitor.get());
  if (archive_read_open_memory(leitor.get(), pacote.data(), pacote.size()) != ARCHIVE_OK)
    return falha(textoPacoteCorrompido);
  archive_entry* entrada = nullptr;
  while (true) {
    const int proxima = archive_read_next_header(leitor.get(), &entrada);
    if (proxima == ARCHIVE_EOF) return {};
    if (proxima != ARCHIVE_OK) return falha(textoPacoteCorrompido);
    // A hard link comes as a regular-file entry that names its target; it could pull in a file from anywhere.
    if (archive_entry_hardlink(entrada) || archive_entry_symlink(entrada)) return falha(textoPacoteCorrompido);
    const auto tipo = archive_entry_filetype(entrada);
    const char* nome = archive_entry_pathname(entrada);
    const auto caminho = caminhoRelativo(nome);
    if (!caminho) return falha(textoPacoteCorrompido);
    // The top folder itself ("." or "./") carries nothing.
    if (caminho->empty() && tipo == AE_IFDIR) continue;
    if (caminho->empty()) return falha(textoPacoteCorrompido);
    Resultado<void> feito;
    if (tipo == AE_IFDIR)
      feito = criarPastas(destino, *caminho);
    else if (tipo == AE_IFREG)
      feito = gravarArquivo(leitor.get(), destino, *caminho, (archive_entry_perm(entrada) & 0111) != 0);
    else
      return falha(textoPacoteCorrompido);
    if (!feito) return feito;
  }
}

}  // namespace dz::atualizacao
