#pragma once
// Minisign signatures, checked with libsodium. Only the prehashed form is taken (Ed25519 over the file's BLAKE2b-512
// hash, algorithm "ED"): the legacy form signs the raw file and is refused. Any thread may call.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace dz::atualizacao {

inline constexpr const char* textoChaveInvalida = "A chave de atualização configurada é inválida.";
inline constexpr const char* textoAssinaturaNaoConfere = "A assinatura do pacote não confere.";

struct ChavePublica {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> chave{};
};

/// Reads a minisign public-key file (an untrusted comment line, then the base64 key line). Failure:
/// textoChaveInvalida.
Resultado<ChavePublica> lerChavePublica(std::string_view arquivo);

/// The key as the settings hold it: the base64 (standard alphabet) of the whole public-key file. Failure:
/// textoChaveInvalida.
Resultado<ChavePublica> chaveDaConfiguracao(std::string_view base64);

/// Checks the signature file `assinatura` over `conteudo` with `chave`: prehashed algorithm, the key's id, the
/// signature of the content and the global signature of the trusted comment. Answers the trusted comment (without
/// its "trusted comment: " label). Failure: textoAssinaturaNaoConfere, whatever is wrong.
Resultado<std::string> verificarAssinatura(const ChavePublica& chave, std::string_view assinatura,
                                           std::string_view conteudo);

/// True when the trusted comment's tab-separated fields include `file:<arquivo>` and `version:<versao>`.
bool comentarioNomeia(std::string_view comentario, std::string_view arquivo, std::string_view versao);

/// The standard-alphabet base64 `texto` decoded; none when it is not base64.
std::optional<std::string> deBase64(std::string_view texto);

}  // namespace dz::atualizacao
