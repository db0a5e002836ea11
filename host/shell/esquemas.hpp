#pragma once
// What the page's three schemes answer, kept free of WebKit so it can be checked on its own:
//   app://localhost/...   the embedded page, under the content security policy below;
//   asset://localhost/<absolute path>   files of the media folder, and nothing else;
//   ipc://localhost/<command>   the command bridge, for the app's own origin only.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dz::shell {

inline constexpr std::string_view origemDoApp = "app://localhost";

extern const std::string politicaDeConteudo;

struct RespostaDeEsquema {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // Content-Type among them
  std::string corpo;
};

/// The embedded file at `caminho` with its type and the page's policy; 404 when the bundle lacks it.
RespostaDeEsquema responderApp(std::string_view caminho);

/// Resolves an asset address path to a file inside `pastaMidia`: percent-decoded, then canonicalised with symlinks
/// followed. Answers the file, or the status to send: 403 for anything that leads outside the folder (or is not an
/// absolute path), 404 for a missing file inside it.
struct AlvoDeAsset {
  int status = 200;
  std::filesystem::path arquivo;
};
AlvoDeAsset resolverAsset(std::string_view caminhoNaUri, const std::filesystem::path& pastaMidia);

/// Decodes %XX escapes; false when an escape is malformed or decodes to a NUL byte.
bool decodificarPercentual(std::string_view entrada, std::string& saida);

/// Only the page itself may call the bridge.
inline bool origemDoIpcPermitida(std::string_view origem) { return origem == origemDoApp; }

}  // namespace dz::shell
