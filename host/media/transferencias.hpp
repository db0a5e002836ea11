#pragma once
// Moving media between the account's folder and the network: downloads into the cache and uploads to pre-signed
// addresses. Both run on the task pool and add no authentication of their own.
#include <filesystem>
#include <string>

#include "app/comando.hpp"

namespace dz::midia {

/// GETs `url` and, for a 2xx answer, writes the body to the partial path and renames it onto `alvo`, so the file
/// appears only when complete. False on any failure; nothing is retried. A partial file left behind stays.
bool baixarParaArquivo(const std::string& url, const std::filesystem::path& alvo);

/// midia_baixar {pedidos}: fills the cache, at most three attachments in flight per call, each main file before its
/// thumbnail, never downloading a file already on disk. Answers id → {arquivo, miniatura}; download failures only
/// show as nulls.
Resultado<Json> midiaBaixar(Contexto& contexto, const Chamada& chamada);

/// midia_subir {id, mime, miniatura, url, metodo, cabecalhos}: sends the cached file as the request body.
Resultado<Json> midiaSubir(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::midia
