#pragma once
// The page's files, compiled into the program gzip-compressed and inflated on first use.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dz::shell {

struct ArquivoEmbutido {
  std::string_view nome;  // path inside the bundle, e.g. "index.html"
  std::span<const unsigned char> gzip;
};

/// Generated at build time from the client bundle.
const std::span<const ArquivoEmbutido> arquivosEmbutidos();

struct Ativo {
  std::string tipo;   // Content-Type
  std::string dados;  // inflated bytes
};

/// The bundle file at `caminho` ("" and "/" mean "index.html"); nothing when the bundle has no such file. Keeps
/// each inflated file for the life of the process. Main loop thread only.
const Ativo* ativoEmbutido(std::string_view caminho);

/// Content-Type of a file name by its extension; "application/octet-stream" when unknown.
std::string tipoPorExtensao(std::string_view nome);

}  // namespace dz::shell
