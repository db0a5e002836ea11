/*
 * Finds a page file in the embedded bundle and returns its inflated bytes with their content type.
 * ativoEmbutido normalises the path, looks in a static cache, and only on a miss scans the bundle,
 * inflates the entry and stores it. The cache has no lock, so callers must stay on one thread.
 */
#include "shell/ativos.hpp"

#include <zlib.h>

#include <algorithm>
#include <map>

namespace dz::shell {

namespace {

std::optional<std::string> inflar(std::span<const unsigned char> gzip) {
  z_stream fluxo{};
  // 15 is the largest window and 16 selects gzip framing, matching what the embutir tool writes.
  if (inflateInit2(&fluxo, 15 + 16) != Z_OK) return std::nullopt;
  fluxo.next_in = const_cast<Bytef*>(gzip.data());
  fluxo.avail_in = static_cast<uInt>(gzip.size());
  std::string saida;
  char bloco[65536];
  int codigo = Z_OK;
  // Z_OK means there is more to do. 100000 bytes take two rounds: 65536, then 34464 with 31072
  // left unused in the block. Truncated input ends the loop with an error code and yields nullopt,
  // not partial data.
  while (codigo == Z_OK) {
    fluxo.next_out = reinterpret_cast<Bytef*>(bloco);
    fluxo.avail_out = sizeof bloco;
    codigo = inflate(&fluxo, Z_NO_FLUSH);
    saida.append(bloco, sizeof bloco - fluxo.avail_out);
  }
  inflateEnd(&fluxo);
  if (codigo != Z_STREAM_END) return std::nullopt;
  return saida;
}

}  // namespace

std::string tipoPorExtensao(std::string_view nome) {
  static const std::map<std::string_view, std::string_view> tipos{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".pdf", "application/pdf"},
  };
  // Only the text from the last dot counts, in any case: "foto.JPG" gives ".jpg" and image/jpeg,
  // while "a.tar.gz" gives ".gz", which is not listed.
  const auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos) return "application/octet-stream";
  std::string extensao(nome.substr(ponto));
  std::ranges::transform(extensao, extensao.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto achado = tipos.find(extensao);
  return std::string(achado == tipos.end() ? "application/octet-stream" : achado->second);
}

const Ativo* ativoEmbutido(std::string_view caminho) {
  // Map nodes do not move and nothing is erased, so returned pointers stay valid as more files are
  // added. std::less<> allows lookup by string_view without building a string.
  static std::map<std::string, Ativo, std::less<>> inflados;
  while (caminho.starts_with('/')) caminho.remove_prefix(1);
  if (caminho.empty()) caminho = "index.html";
  if (const auto achado = inflados.find(caminho); achado != inflados.end()) return &achado->second;
  for (const auto& arquivo : arquivosEmbutidos()) {
    if (arquivo.nome != caminho) continue;
    auto dados = inflar(arquivo.gzip);
    // A failed inflate is not cached, so the next request for the file tries again.
    if (!dados) return nullptr;
    auto [posicao, _] = inflados.emplace(std::string(caminho), Ativo{tipoPorExtensao(caminho), std::move(*dados)});
    return &posicao->second;
  }
  return nullptr;
}

}  // namespace dz::shell
