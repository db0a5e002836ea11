#pragma once
// Build-time settings of the product. Whoever builds and signs the product owns these values.
#include <string>
#include <string_view>

namespace dz::configuracoes {

inline constexpr std::string_view nomeDoProduto = "Dovuro Zezirezov";
// Names the data directory, the desktop entry, the D-Bus name that keeps one instance, and the vault service.
inline constexpr std::string_view identificador = "br.com.dovuro.Zezirezov";
// The vault service is its own identifier, so the secrets are not mixed with anything else filed under the app.
inline constexpr std::string_view servicoDoCofre = "br.com.dovuro.Zezirezov.cofre";
inline constexpr std::string_view origemPadraoDoServidor = "http://127.0.0.1:8787";
// Set by a program that hands over to a newer self-installed version: the path of the program the user installed,
// which is what the system must start (a version's own folder goes away two updates later).
inline constexpr const char* variavelDoLancador = "DOVURO_LANCADOR";

/// The messaging server's origin: DOVURO_SERVIDOR when set and not blank, else the build default; never ends in "/".
std::string origemDoServidor();

/// Where the update manifest is read: DOVURO_ATUALIZACAO_MANIFESTO when set and not blank, else the build setting.
std::string enderecoDoManifesto();

/// The update signing key, base64 of the whole minisign public-key file: DOVURO_ATUALIZACAO_CHAVE when set and not
/// blank, else the build setting. Empty when neither gives one; updates are then refused.
std::string chaveDeAtualizacao();

}  // namespace dz::configuracoes
