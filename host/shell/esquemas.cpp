/*
 * Builds the answers for the embedded page and decides which file on disk an asset address may
 * reach. An asset path is percent-decoded first, then canonicalised, and only then compared with
 * the folder, so escapes, ".." and symlinks are already resolved when the check runs. The file
 * itself is not opened here: the caller gets a path only along with status 200.
 */
#include "shell/esquemas.hpp"

#include <algorithm>
#include <system_error>

#include "shell/ativos.hpp"

namespace dz::shell {

// The page's own schemes stand where a browser build would name its bridge and asset protocols; the local machine
// on any port stays reachable for the reference server during development. The app uses no frames and no workers:
// none may load, and no page may frame the app.
const std::string politicaDeConteudo =
    "default-src 'self'; "
    "img-src 'self' asset: asset://localhost https: http://127.0.0.1:* http://localhost:* data: blob:; "
    "media-src 'self' asset: asset://localhost https: blob:; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; "
    "connect-src 'self' ipc: ipc://localhost asset: asset://localhost https: wss: "
    "http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* ws://localhost:*; "
    "frame-src 'none'; child-src 'none'; frame-ancestors 'none'";

RespostaDeEsquema responderApp(std::string_view caminho) {
  const Ativo* ativo = ativoEmbutido(caminho);
  if (!ativo) return {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "não encontrado"};
  return {200, {{"Content-Type", ativo->tipo}, {"Content-Security-Policy", politicaDeConteudo}}, ativo->dados};
}

bool decodificarPercentual(std::string_view entrada, std::string& saida) {
  auto valor = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  saida.clear();
  for (size_t i = 0; i < entrada.size(); ++i) {
    char c = entrada[i];
    if (c == '%') {
      // Both digits must exist: "%41" gives "A", while "%4" at the end of the text fails.
      if (i + 2 >= entrada.size()) return false;
      const int alto = valor(entrada[i + 1]), baixo = valor(entrada[i + 2]);
      if (alto < 0 || baixo < 0) return false;
      c = static_cast<char>(alto * 16 + baixo);
      i += 2;
    }
    if (c == '\0') return false;
    saida.push_back(c);
  }
  return true;
}

namespace {

// Compares whole path components, so /a/midia2 is not inside /a/midia as a plain text prefix would
// suggest. The folder itself does not count as inside.
bool dentroDe(const std::filesystem::path& caminho, const std::filesystem::path& pasta) {
  auto [fimPasta, _] = std::mismatch(pasta.begin(), pasta.end(), caminho.begin(), caminho.end());
  return fimPasta == pasta.end() && caminho != pasta;
}

}  // namespace

AlvoDeAsset resolverAsset(std::string_view caminhoNaUri, const std::filesystem::path& pastaMidia) {
  std::string decodificado;
  if (!decodificarPercentual(caminhoNaUri, decodificado)) return {403, {}};
  const std::filesystem::path pedido(decodificado);
  if (!pedido.is_absolute()) return {403, {}};
  std::error_code erro;
  const auto pasta = std::filesystem::weakly_canonical(pastaMidia, erro);
  if (erro) return {403, {}};
  const auto real = std::filesystem::canonical(pedido, erro);
  // A path that does not exist has no canonical form, so its text with ".." folded decides: 404
  // inside the folder, 403 elsewhere, which keeps the answer from telling whether an outside file
  // exists.
  if (erro) return {dentroDe(pedido.lexically_normal(), pasta) ? 404 : 403, {}};
  if (!dentroDe(real, pasta)) return {403, {}};
  if (!std::filesystem::is_regular_file(real, erro)) return {404, {}};
  return {200, real};
}

}  // namespace dz::shell
