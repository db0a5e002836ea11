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

// The download commands run as `baixandoAntes` steps (files/baixar_bytes.hpp): the address to fetch first, on the
// main loop, then the rest on the task pool with what was fetched. Called without `baixado`, the rest downloads
// itself, waiting.

/// salvar_arquivo {url, local, caminho}: copies or downloads the file to the path the user chose.
std::optional<std::string> enderecoParaSalvar(Contexto& contexto, const Chamada& chamada);
Resultado<Json> salvarArquivo(Contexto& contexto, const Chamada& chamada,
                              std::optional<Resultado<std::string>> baixado = std::nullopt);
/// salvar_em_downloads {url, nome}: downloads into Downloads under a free name; answers the path written.
std::optional<std::string> enderecoParaDownloads(Contexto& contexto, const Chamada& chamada);
Resultado<Json> salvarEmDownloads(Contexto& contexto, const Chamada& chamada,
                                  std::optional<Resultado<std::string>> baixado = std::nullopt);
/// abrir_arquivo {url, local, nome, id}: keeps the file under "arquivos/<id>/<nome>" and opens it.
std::optional<std::string> enderecoParaAbrir(Contexto& contexto, const Chamada& chamada);
Resultado<Json> abrirArquivo(Contexto& contexto, const Chamada& chamada,
                             std::optional<Resultado<std::string>> baixado = std::nullopt);
/// The same with the opener given, for callers that must not launch applications.
Resultado<Json> abrirArquivoCom(Contexto& contexto, const Chamada& chamada, const Abridor& abrir,
                                std::optional<Resultado<std::string>> baixado = std::nullopt);
/// mostrar_na_pasta {caminho}: shows the file selected in the file manager. Sync.
Resultado<Json> mostrarNaPasta(Contexto& contexto, const Chamada& chamada);

/// The cached file `local` names, when it is a regular file inside the open account's media folder.
std::optional<std::filesystem::path> localDaConta(Estado& estado, const std::optional<std::string>& local);

}  // namespace dz::arquivos
