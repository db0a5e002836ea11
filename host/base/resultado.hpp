#pragma once
// Errors travel as values: the text is what the page shows the user, so it is Portuguese and final.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace dz {

using Json = nlohmann::json;

template <class T>
using Resultado = std::expected<T, std::string>;

inline std::unexpected<std::string> falha(std::string texto) { return std::unexpected(std::move(texto)); }

}  // namespace dz
