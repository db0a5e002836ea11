/*
 * Decodes minisign key and signature files and checks content against them. A configured key is
 * unwrapped from base64 into its two-line file and then into an id and key bytes, which
 * `verificarAssinatura` uses. The trusted comment it returns is the text `comentarioNomeia` can
 * match against a file name and version. Malformed input ends in a failure or none.
 */
#include "atualizacao/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace dz::atualizacao {

namespace {

// Both blobs open with two algorithm letters and an eight-byte key id: 2 + 8 + 32 = 42 bytes for a
// key, 2 + 8 + 64 = 74 for a signature.
constexpr std::size_t tamanhoDaChave = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t tamanhoDaAssinatura = 2 + 8 + crypto_sign_BYTES;
constexpr std::string_view rotuloConfiavel = "trusted comment: ";

bool iniciarSodium() {
  // The static runs `sodium_init` once, even with several threads; it returns 1 when the library
  // was already initialized, hence `>= 0`.
  static const bool pronto = sodium_init() >= 0;
  return pronto;
}

// The file's lines without their line ends ("\n" or "\r\n"); a last line without an end counts too.
std::vector<std::string_view> linhas(std::string_view texto) {
  std::vector<std::string_view> lidas;
  while (!texto.empty()) {
    const auto fim = texto.find('\n');
    // Without a "\n", `fim` is `npos` and `substr` takes all that is left.
    auto linha = texto.substr(0, fim);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    lidas.push_back(linha);
    if (fim == std::string_view::npos) break;
    texto.remove_prefix(fim + 1);
  }
  return lidas;
}

}  // namespace

std::optional<std::string> deBase64(std::string_view texto) {
  if (!iniciarSodium()) return std::nullopt;
  // Four characters carry three bytes, and the extra 3 covers a partial group: a 56-character key
  // line gets 45 bytes of room for its 42.
  std::string bytes(texto.size() / 4 * 3 + 3, '\0');
  std::size_t tamanho = 0;
  const char* fim = nullptr;
  // Given an end pointer, the decoder can succeed having stopped early, so `fim` must reach the
  // end of the text or trailing junk would pass.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), texto.data(), texto.size(),
                        nullptr, &tamanho, &fim, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fim != texto.data() + texto.size())
    return std::nullopt;
  bytes.resize(tamanho);
  return bytes;
}

Resultado<ChavePublica> lerChavePublica(std::string_view arquivo) {
  const auto lidas = linhas(arquivo);
  if (lidas.size() != 2 || !lidas[0].starts_with("untrusted comment:")) return falha(textoChaveInvalida);
  const auto bytes = deBase64(lidas[1]);
  // The key file is labelled "Ed" even though signatures must say "ED".
  if (!bytes || bytes->size() != tamanhoDaChave || !bytes->starts_with("Ed")) return falha(textoChaveInvalida);
  ChavePublica chave;
  std::memcpy(chave.id.data(), bytes->data() + 2, chave.id.size());
  std::memcpy(chave.chave.data(), bytes->data() + 10, chave.chave.size());
  return chave;
}

Resultado<ChavePublica> chaveDaConfiguracao(std::string_view base64) {
  const auto arquivo = deBase64(base64);
  if (!arquivo) return falha(textoChaveInvalida);
  return lerChavePublica(*arquivo);
}

Resultado<std::string> verificarAssinatura(const ChavePublica& chave, std::string_view assinatura,
                                           std::string_view conteudo) {
  if (!iniciarSodium()) return falha(textoAssinaturaNaoConfere);
  const auto lidas = linhas(assinatura);
  // The four lines are the untrusted comment, the content signature, the trusted comment and the
  // global signature.
  if (lidas.size() != 4 || !lidas[0].starts_with("untrusted comment:") || !lidas[2].starts_with(rotuloConfiavel))
    return falha(textoAssinaturaNaoConfere);
  const auto assinada = deBase64(lidas[1]);
  const auto global = deBase64(lidas[3]);
  // "Ed" signs the raw file and is the legacy form; only the hashed "ED" is taken.
  if (!assinada || assinada->size() != tamanhoDaAssinatura || !assinada->starts_with("ED") || !global ||
      global->size() != crypto_sign_BYTES || std::memcmp(assinada->data() + 2, chave.id.data(), chave.id.size()) != 0)
    return falha(textoAssinaturaNaoConfere);

  unsigned char resumo[crypto_generichash_BYTES_MAX];
  // The signature covers this 64-byte hash, not the content itself.
  crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(conteudo.data()), conteudo.size(),
                     nullptr, 0);
  const auto* assinaturaDoConteudo = reinterpret_cast<const unsigned char*>(assinada->data() + 10);
  if (crypto_sign_verify_detached(assinaturaDoConteudo, resumo, sizeof resumo, chave.chave.data()) != 0)
    return falha(textoAssinaturaNaoConfere);

  // The trusted comment is bound to this very signature: its global signature covers both.
  std::string comentario(lidas[2].substr(rotuloConfiavel.size()));
  // The signature's 64 raw bytes come first, then the comment without its label; a 20-byte comment
  // gives 84 bytes to verify.
  std::string coberto(reinterpret_cast<const char*>(assinaturaDoConteudo), crypto_sign_BYTES);
  coberto += comentario;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(coberto.data()), coberto.size(),
                                  chave.chave.data()) != 0)
    return falha(textoAssinaturaNaoConfere);
  // Reached only after both signatures hold, so the caller gets no comment the key did not sign.
  return comentario;
}

// Fields match whole and in any order: "version:1.2.0" does not satisfy "1.2". An empty comment
// gives false.
bool comentarioNomeia(std::string_view comentario, std::string_view arquivo, std::string_view versao) {
  bool temArquivo = false;
  bool temVersao = false;
  while (true) {
    const auto fim = comentario.find('\t');
    const auto campo = comentario.substr(0, fim);
    if (campo.starts_with("file:") && campo.substr(5) == arquivo) temArquivo = true;
    if (campo.starts_with("version:") && campo.substr(8) == versao) temVersao = true;
    if (fim == std::string_view::npos) break;
    comentario.remove_prefix(fim + 1);
  }
  return temArquivo && temVersao;
}

}  // namespace dz::atualizacao
