#pragma once
// Where the open account's media lives and how its files are named. The page shows these files through the asset
// scheme, so every path handed out here is a full host path inside the media folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/pasta_de_dados.hpp"

namespace dz::midia {

inline constexpr const char* textoArquivoInvalido = "Arquivo inválido";
inline constexpr const char* textoForaDaPasta = "Arquivo fora da pasta de mídia";
inline constexpr const char* prefixoNaoGravou = "Não deu para gravar o arquivo: ";

/// A media id names files: 1 to 64 characters, each a hex digit (either case) or "-".
bool idAceito(std::string_view id);

/// The file extension for a MIME type: ASCII letters lower-cased, then an exact match (parameters included);
/// "bin" for anything else.
std::string extensaoDoMime(std::string_view mime);

/// The main file (id + "." + extension) or the thumbnail (id + ".mini.jpg") of `id` in `pasta`; none for an id
/// that is not accepted.
std::optional<std::filesystem::path> caminhoDaMidia(const std::filesystem::path& pasta, std::string_view id,
                                                    std::string_view mime, bool miniatura);

/// Where a download of `alvo` is written before the rename: its last extension replaced by "parcial".
std::filesystem::path caminhoParcial(const std::filesystem::path& alvo);

/// A file counts as on disk when the metadata of its path can be read.
bool noDisco(const std::filesystem::path& caminho);

/// The main file of photo `id` in `pasta` (not its thumbnail nor a partial download), whichever picture type named
/// it, or "bin" for a type outside the table; none when there is no such file on disk or the id is not accepted.
std::optional<std::filesystem::path> fotoNoDisco(const std::filesystem::path& pasta, std::string_view id);

/// {"arquivo", "miniatura"} of an accepted id: each full path, or null when that file is not on disk.
Json arquivoLocal(const std::filesystem::path& pasta, std::string_view id, std::string_view mime);

}  // namespace dz::midia
