#pragma once
// Build-time settings of the product. Whoever builds and signs the product owns these values.
#include <string>
#include <string_view>

namespace dz::configuracoes {

inline constexpr std::string_view nomeDoProduto = "Dovuro Zezirezov";
inline constexpr std::string_view versao = "0.3.0";
// Names the data directory, the desktop entry, the D-Bus name that keeps one instance, and the vault service.
inline constexpr std::string_view identificador = "br.com.dovuro.Zezirezov";
// The vault service is its own identifier, so the secrets are not mixed with anything else filed under the app.
inline constexpr std::string_view servicoDoCofre = "br.com.dovuro.Zezirezov.cofre";
inline constexpr std::string_view origemPadraoDoServidor = "http://127.0.0.1:8787";

/// The messaging server's origin: DOVURO_SERVIDOR when set and not blank, else the build default; never ends in "/".
std::string origemDoServidor();

}  // namespace dz::configuracoes
