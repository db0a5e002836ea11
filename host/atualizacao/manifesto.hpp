#pragma once
// The update manifest: a JSON file, unsigned, that says which version is on offer and where its package lies. Being
// unsigned, nothing in it is trusted beyond choosing what to download; the package's signature decides the rest.
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace dz::atualizacao {

inline constexpr const char* textoManifestoInvalido = "O manifesto de atualização é inválido.";

/// The platform entry this build reads; the manifest's top level stands in when it has none.
inline constexpr const char* plataformaDestaBuild = "linux-x86_64";

struct Manifesto {
  std::string versao;
  std::string notas;
  /// The publication time as the manifest gives it; none when absent or null.
  std::optional<std::string> data;
  /// An http or https address of the package.
  std::string url;
  /// The base64 of the package's whole minisign signature file.
  std::string assinatura;
};

/// Reads `texto` (fields "version", "notes", "pub_date", "url", "signature", "platforms"). Failure:
/// textoManifestoInvalido for anything but a JSON object with a valid version and this platform's address and
/// signature.
Resultado<Manifesto> lerManifesto(std::string_view texto);

}  // namespace dz::atualizacao
