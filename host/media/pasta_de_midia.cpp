/*
 * Turns a media id and a MIME type into file paths and reports which of those files exist. The id
 * check sits inside caminhoDaMidia, and both lookups build their paths there, so an id with a
 * slash or a dot ends as "none" or null instead of a path. Nothing is cached: each lookup asks the
 * file system again.
 */
#include "media/pasta_de_midia.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/pasta_de_dados.hpp"

namespace dz::midia {

namespace fs = std::filesystem;

namespace {

// The declared size must equal the number of rows. A spare row would be a pair of empty texts that
// matches an empty MIME type, and fotoNoDisco counts on "" giving "bin".
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> tabelaDeExtensoes{{
    {"image/jpeg", "jpg"},
    {"image/jpg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/heic", "heic"},
    {"image/heif", "heif"},
    {"video/mp4", "mp4"},
    {"video/webm", "webm"},
    {"video/quicktime", "mov"},
    {"audio/mp4", "m4a"},
    {"audio/m4a", "m4a"},
    {"audio/x-m4a", "m4a"},
    {"audio/aac", "m4a"},
    {"audio/mpeg", "mp3"},
    {"audio/mp3", "mp3"},
    {"audio/ogg", "ogg"},
    {"audio/opus", "ogg"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"audio/webm", "webm"},
    {"text/plain", "txt"},
    {"application/pdf", "pdf"},
    {"application/zip", "zip"},
    {"application/msword", "doc"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
}};

// Every name a photo's main file can have: the picture types of the table, then a type the table does not know.
constexpr std::array<std::string_view, 7> tiposDeFoto{"image/jpeg", "image/png",  "image/gif", "image/webp",
                                                      "image/heic", "image/heif", ""};

}  // namespace

bool idAceito(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
  });
}

std::string extensaoDoMime(std::string_view mime) {
  std::string minusculo(mime);
  // ASCII only: a locale-aware lower-casing could fold other characters onto a listed type.
  for (auto& c : minusculo)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // "IMAGE/PNG" gives "png"; "audio/ogg; codecs=opus" equals no row and falls through to "bin".
  for (const auto& [tipo, extensao] : tabelaDeExtensoes)
    if (tipo == minusculo) return std::string(extensao);
  return "bin";
}

std::optional<fs::path> caminhoDaMidia(const fs::path& pasta, std::string_view id, std::string_view mime,
                                       bool miniatura) {
  if (!idAceito(id)) return std::nullopt;
  const std::string nome(id);
  // The thumbnail name ignores `mime`: id "a1" with image/png gives "a1.png" or "a1.mini.jpg".
  return pasta / (miniatura ? nome + ".mini.jpg" : nome + "." + extensaoDoMime(mime));
}

fs::path caminhoParcial(const fs::path& alvo) {
  fs::path parcial = alvo;
  // Only the last extension goes, so "a1.jpg" and "a1.mini.jpg" become "a1.parcial" and
  // "a1.mini.parcial" and do not collide. Both still begin with "a1.", which apagarPorId looks
  // for.
  parcial.replace_extension("parcial");
  return parcial;
}

bool noDisco(const fs::path& caminho) {
  struct stat dados;
  return ::stat(caminho.c_str(), &dados) == 0;
}

std::optional<fs::path> fotoNoDisco(const fs::path& pasta, std::string_view id) {
  // The first name found wins. "image/jpg" needs no entry, since it shares "jpg" with
  // "image/jpeg".
  for (const auto tipo : tiposDeFoto)
    if (auto caminho = caminhoDaMidia(pasta, id, tipo, false); caminho && noDisco(*caminho)) return caminho;
  return std::nullopt;
}

Json arquivoLocal(const fs::path& pasta, std::string_view id, std::string_view mime) {
  auto noDiscoOuNulo = [](const std::optional<fs::path>& caminho) -> Json {
    if (caminho && noDisco(*caminho)) return caminho->string();
    return nullptr;
  };
  Json local = Json::object();
  local["arquivo"] = noDiscoOuNulo(caminhoDaMidia(pasta, id, mime, false));
  local["miniatura"] = noDiscoOuNulo(caminhoDaMidia(pasta, id, mime, true));
  return local;
}

}  // namespace dz::midia
