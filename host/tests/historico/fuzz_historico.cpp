// Fuzz target for the history archive path: bytes in, through the checks, decryption, inflation and parsing, into
// a real store in a temporary folder. Built with clang and libFuzzer (the DZ_FUZZ build that scripts/test makes).
//
// The first byte chooses what the rest is, so the fuzzer reaches past the tag check:
//   0  the archive's bytes as downloaded;
//   1  a gzip stream, encrypted here with the test key;
//   2  the JSON document, compressed and encrypted here.
// Any answer is fine. A crash, a hang or an exception is a failure: an exception under the store lock would leave
// the store unusable for the rest of the session.
#include <sodium.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apoio/gzip.hpp"
#include "base/estado.hpp"
#include "store/abertura.hpp"
#include "store/historico.hpp"

namespace {

namespace fs = std::filesystem;

struct Ambiente {
  Ambiente() {
    if (sodium_init() < 0) std::abort();
    pasta = fs::temp_directory_path() / ("dz-fuzz-historico-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    auto banco = dz::store::abrirBanco(pasta / "chat-eu.db", dz::store::novaChaveDoBanco());
    if (!banco || !estado.abrir("eu", std::move(*banco))) std::abort();
    // Durability is not under test here, and syncing every commit would cost most of the run.
    if (!estado.comBanco([](dz::store::Conexao& c) { return c.executar("PRAGMA synchronous = OFF"); })) std::abort();
    for (std::size_t i = 0; i < chave.size(); ++i) chave[i] = static_cast<unsigned char>(i * 7 + 1);
    for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<unsigned char>(i * 3 + 5);
    textoDaChave.resize(sodium_base64_ENCODED_LEN(chave.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    sodium_bin2base64(textoDaChave.data(), textoDaChave.size(), chave.data(), chave.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    textoDaChave.resize(43);
  }
  ~Ambiente() {
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
  }

  std::string cifrar(std::string_view claro) const {
    std::string arquivo = "TMB1" + std::string(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    arquivo.resize(arquivo.size() + claro.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long tamanho = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(arquivo.data() + 28), &tamanho,
                                               reinterpret_cast<const unsigned char*>(claro.data()), claro.size(),
                                               nullptr, 0, nullptr, nonce.data(), chave.data());
    return arquivo;
  }

  fs::path pasta;
  dz::Estado estado;
  std::array<unsigned char, 32> chave{};
  std::array<unsigned char, 24> nonce{};
  std::string textoDaChave;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  static Ambiente ambiente;
  if (tamanho == 0) return 0;
  const std::string_view resto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
  std::string arquivo;
  switch (dados[0] % 3) {
    case 0:
      arquivo = resto;
      break;
    case 1:
      arquivo = ambiente.cifrar(resto);
      break;
    default:
      arquivo = ambiente.cifrar(dz::teste::gzip(resto, 1));
      break;
  }
  (void)dz::store::importarBytes(ambiente.estado, arquivo, ambiente.textoDaChave, "eu");
  // A broken lock would show here as "Banco ocupado" on every later input.
  if (!ambiente.estado.comBanco([](dz::store::Conexao&) -> dz::Resultado<int> { return 0; })) std::abort();
  return 0;
}
