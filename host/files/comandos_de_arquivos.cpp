/*
 * Carries out the page's file commands: saving to a chosen path, saving into Downloads, opening an
 * attachment and showing a file in its folder. The first three come in pairs: an address step says
 * which URL must be fetched beforehand, and a second step does the writing. For saving to a path
 * and for opening, the second step looks at the disk again, and a copy accepted by localDaConta
 * takes precedence over the network.
 */
#include "files/comandos_de_arquivos.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/disco.hpp"
#include "base/pasta_de_dados.hpp"
#include "files/baixar_bytes.hpp"
#include "files/nome_seguro.hpp"
#include "files/sistema.hpp"

namespace dz::arquivos {

namespace fs = std::filesystem;

namespace {

constexpr const char* textoNaoEstaAqui = "O arquivo não está neste computador";
constexpr const char* prefixoNaoGravou = "Não deu para gravar o arquivo: ";
constexpr int ultimaVariante = 9999;

// Atomic and shared by the whole process, because several pool workers can be inside
// abrirArquivoCom at once and each needs its own number.
std::atomic<unsigned> chamadasDeAbrir{0};

std::optional<std::string> textoOuNulo(const Chamada& chamada, const char* nome) {
  const auto achado = chamada.args.find(nome);
  if (achado == chamada.args.end() || !achado->is_string()) return std::nullopt;
  return achado->get<std::string>();
}

const std::string& texto(const Chamada& chamada, const char* nome) {
  return chamada.args.at(nome).get_ref<const std::string&>();
}

// Does not follow links, so a dangling link still takes its name. A status that cannot be read, as
// in a folder without permission, also counts as taken: nothing but a clear "not found" frees the
// name.
bool ocupado(const fs::path& caminho) {
  std::error_code erro;
  return fs::symlink_status(caminho, erro).type() != fs::file_type::not_found;
}

// Creates the file only if nothing is there yet, so a name found free cannot overwrite a file that appeared since.
enum class Criacao { criado, ocupado, falhou };
Criacao gravarSeNovo(const fs::path& caminho, std::string_view bytes, std::string& erro) {
  // O_EXCL joins the test and the creation in one step and refuses a link at that name too.
  const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return Criacao::ocupado;
    erro = std::strerror(errno);
    return Criacao::falhou;
  }
  while (!bytes.empty()) {
    // A write may take fewer bytes than offered: of 10 bytes with 4 written, the next round offers
    // the last 6. An interrupted call took nothing and is repeated.
    const auto escritos = ::write(fd, bytes.data(), bytes.size());
    if (escritos < 0 && errno == EINTR) continue;
    if (escritos < 0) {
      erro = std::strerror(errno);
      ::close(fd);
      return Criacao::falhou;
    }
    bytes.remove_prefix(static_cast<std::size_t>(escritos));
  }
  if (::close(fd) != 0) {
    erro = std::strerror(errno);
    return Criacao::falhou;
  }
  return Criacao::criado;
}

// "foto.jpg" → ("foto", ".jpg"); a name without a dot, or whose only dot is its first character, has no extension.
std::pair<std::string, std::string> tronco(const std::string& nome) {
  // The last dot splits: "a.tar.gz" gives "a.tar" and ".gz", so its second variant is "a.tar
  // (2).gz".
  const auto ponto = nome.rfind('.');
  if (ponto == std::string::npos || ponto == 0) return {nome, ""};
  return {nome.substr(0, ponto), nome.substr(ponto)};
}

}  // namespace

std::optional<fs::path> localDaConta(Estado& estado, const std::optional<std::string>& local) {
  if (!local) return std::nullopt;
  const auto pasta = pastaDaConta(estado);
  if (!pasta) return std::nullopt;
  std::error_code erro;
  // Both paths are resolved, since a link or ".." on either side would spoil the comparison. An
  // account folder that does not exist yet fails here, and no path is accepted.
  const fs::path raiz = fs::canonical(*pasta, erro);
  if (erro) return std::nullopt;
  const fs::path arquivo = fs::canonical(*local, erro);
  if (erro || !fs::is_regular_file(arquivo, erro)) return std::nullopt;
  // Compares whole components: with the root /m/ab, the file /m/abc/x differs at "abc" and is
  // refused. The root must be used up and at least one component must follow it.
  const auto [fimDaRaiz, resto] = std::mismatch(raiz.begin(), raiz.end(), arquivo.begin(), arquivo.end());
  if (fimDaRaiz != raiz.end() || resto == arquivo.end()) return std::nullopt;
  return arquivo;
}

std::optional<std::string> enderecoParaSalvar(Contexto& contexto, const Chamada& chamada) {
  if (localDaConta(contexto.estado, textoOuNulo(chamada, "local"))) return std::nullopt;
  return textoOuNulo(chamada, "url");
}

Resultado<Json> salvarArquivo(Contexto& contexto, const Chamada& chamada,
                              std::optional<Resultado<std::string>> baixado) {
  const fs::path destino = texto(chamada, "caminho");
  if (const auto local = localDaConta(contexto.estado, textoOuNulo(chamada, "local"))) {
    // Copied with the user's own mode for a new file, not the cache's owner-only one.
    if (auto copiado = copiarArquivo(*local, destino); !copiado) return falha(prefixoNaoGravou + copiado.error());
    return nullptr;
  }
  const auto url = textoOuNulo(chamada, "url");
  if (!url) return falha(textoNaoEstaAqui);
  // A failed download arrives as a filled `baixado` and is reported, not tried again. An empty one
  // also occurs when the local copy vanished after the address step; the download is then done
  // here.
  const auto bytes = baixado ? std::move(*baixado) : baixarBytes(*url);
  if (!bytes) return falha(bytes.error());
  if (auto gravado = gravarBytes(destino, *bytes); !gravado) return falha(prefixoNaoGravou + gravado.error());
  return nullptr;
}

std::optional<std::string> enderecoParaDownloads(Contexto&, const Chamada& chamada) { return texto(chamada, "url"); }

Resultado<Json> salvarEmDownloads(Contexto&, const Chamada& chamada, std::optional<Resultado<std::string>> baixado) {
  const auto pasta = pastaDeDownloads();
  if (!pasta) return falha(pasta.error());
  const auto bytes = baixado ? std::move(*baixado) : baixarBytes(texto(chamada, "url"));
  if (!bytes) return falha(bytes.error());
  const std::string nome = nomeSeguro(texto(chamada, "nome"));
  const auto [base, extensao] = tronco(nome);
  // n = 1 tries the plain name, n = 2 "foto (2).jpg", and so on. `ocupado` merely spares a useless
  // attempt; gravarSeNovo settles whether the name was free, and if it was not, the next number
  // follows.
  for (int n = 1; n <= ultimaVariante; ++n) {
    const fs::path alvo = *pasta / (n == 1 ? nome : base + " (" + std::to_string(n) + ")" + extensao);
    if (ocupado(alvo)) continue;
    std::string erro;
    switch (gravarSeNovo(alvo, *bytes, erro)) {
      case Criacao::criado:
        return alvo.string();
      case Criacao::ocupado:
        continue;
      case Criacao::falhou:
        return falha(prefixoNaoGravou + erro);
    }
  }
  return falha(std::string(prefixoNaoGravou) + "já existem arquivos com todos os nomes de \"" + nome + "\" até (" +
               std::to_string(ultimaVariante) + ")");
}

namespace {

// Where abrir_arquivo keeps the file: "arquivos/<id>/<nome>" in the data directory, the folder created owner-only.
Resultado<fs::path> alvoDeAbrir(const Chamada& chamada) {
  const auto dados = pastaDeDados();
  if (!dados) return falha(dados.error());
  // Both parts pass through nomeSeguro, so neither can add a folder level or be "..". The address
  // step calls this too, so the folder is made even before a download.
  const fs::path pasta = *dados / "arquivos" / nomeSeguro(texto(chamada, "id"));
  if (auto criada = criarPastaPrivada(pasta); !criada) return falha(criada.error());
  return pasta / nomeSeguro(texto(chamada, "nome"));
}

}  // namespace

std::optional<std::string> enderecoParaAbrir(Contexto& contexto, const Chamada& chamada) {
  const auto alvo = alvoDeAbrir(chamada);
  // A failing folder gives no address, leaving abrirArquivoCom to meet and report the same
  // failure.
  if (!alvo || ocupado(*alvo) || localDaConta(contexto.estado, textoOuNulo(chamada, "local"))) return std::nullopt;
  return textoOuNulo(chamada, "url");
}

Resultado<Json> abrirArquivoCom(Contexto& contexto, const Chamada& chamada, const Abridor& abrir,
                                std::optional<Resultado<std::string>> baixado) {
  const auto caminho = alvoDeAbrir(chamada);
  if (!caminho) return falha(caminho.error());
  const fs::path& alvo = *caminho;
  std::error_code erro;

  if (!ocupado(alvo)) {
    if (const auto local = localDaConta(contexto.estado, textoOuNulo(chamada, "local"))) {
      if (auto copiado = copiarPrivado(*local, alvo); !copiado) return falha(copiado.error());
    } else {
      const auto url = textoOuNulo(chamada, "url");
      if (!url) return falha(textoNaoEstaAqui);
      const auto bytes = baixado ? std::move(*baixado) : baixarBytes(*url);
      if (!bytes) return falha(bytes.error());
      // Written beside and renamed, so a write that fails halfway is not taken for the whole file next time. Each
      // call has its own partial file: two calls for one attachment would otherwise truncate and rename each
      // other's, and the later rename find nothing to move.
      fs::path parcial = alvo;
      parcial += ".parcial-" + std::to_string(++chamadasDeAbrir);
      if (auto gravado = gravarPrivado(parcial, *bytes); !gravado) return falha(gravado.error());
      // Both names share a folder, so the rename puts the whole file in place at once, replacing
      // one that a parallel call may have finished first.
      fs::rename(parcial, alvo, erro);
      if (erro) return falha(erro.message());
    }
  }
  if (auto aberto = abrir(alvo); !aberto) return falha(aberto.error());
  return nullptr;
}

Resultado<Json> abrirArquivo(Contexto& contexto, const Chamada& chamada,
                             std::optional<Resultado<std::string>> baixado) {
  return abrirArquivoCom(contexto, chamada, abrirComAplicativoPadrao, std::move(baixado));
}

Resultado<Json> mostrarNaPasta(Contexto&, const Chamada& chamada) {
  std::error_code erro;
  const fs::path caminho = fs::absolute(texto(chamada, "caminho"), erro);
  if (erro) return falha(erro.message());
  // Checked here because mostrarNoGerenciador can fall back to opening the parent folder, which
  // would hide that the file is gone.
  if (!ocupado(caminho)) return falha(std::make_error_code(std::errc::no_such_file_or_directory).message());
  if (auto mostrado = mostrarNoGerenciador(caminho); !mostrado) return falha(mostrado.error());
  return nullptr;
}

}  // namespace dz::arquivos
