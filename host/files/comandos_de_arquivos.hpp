#pragma once
// Keeping or opening a received file outside the media cache. The file comes from the cache when the page passes
// its local path, else from the network.
//
// A `local` path counts only when it names a regular file inside the open account's media folder (after resolving
// links and ".."); any other path counts as absent, so the page cannot copy or open arbitrary files of the user.
#include <filesystem>
#include <functional>

#include "base/comando.hpp"

namespace dz::arquivos {

using Abridor = std::function<Resultado<void>(const std::filesystem::path&)>;

/// salvar_arquivo {url, local, caminho}: copies or downloads the file to the path the user chose. Async.
Resultado<Json> salvarArquivo(Contexto& contexto, const Chamada& chamada);
/// salvar_em_downloads {url, nome}: downloads into Downloads under a free name; answers the path written. Async.
Resultado<Json> salvarEmDownloads(Contexto& contexto, const Chamada& chamada);
/// abrir_arquivo {url, local, nome, id}: keeps the file under "arquivos/<id>/<nome>" and opens it. Async.
Resultado<Json> abrirArquivo(Contexto& contexto, const Chamada& chamada);
/// The same with the opener given, for callers that must not launch applications.
Resultado<Json> abrirArquivoCom(Contexto& contexto, const Chamada& chamada, const Abridor& abrir);
/// mostrar_na_pasta {caminho}: shows the file selected in the file manager. Sync.
Resultado<Json> mostrarNaPasta(Contexto& contexto, const Chamada& chamada);

/// The cached file `local` names, when it is a regular file inside the open account's media folder.
std::optional<std::filesystem::path> localDaConta(Estado& estado, const std::optional<std::string>& local);

}  // namespace dz::arquivos
