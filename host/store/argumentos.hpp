#pragma once
// Reading a command's arguments after the bridge has checked their types against the command table.
#include <cstdint>
#include <optional>
#include <string>

#include "base/comando.hpp"

namespace dz::store {

inline const std::string& argTexto(const Chamada& chamada, const char* nome) {
  return chamada.args.at(nome).get_ref<const std::string&>();
}

/// Absent counts as null, as the bridge allows for "or null" arguments.
inline std::optional<std::string> argTextoOuNulo(const Chamada& chamada, const char* nome) {
  const auto achado = chamada.args.find(nome);
  if (achado == chamada.args.end() || !achado->is_string()) return std::nullopt;
  return achado->get<std::string>();
}

inline std::int64_t argInteiro(const Chamada& chamada, const char* nome) {
  return chamada.args.at(nome).get<std::int64_t>();
}

inline std::optional<std::int64_t> argInteiroOuNulo(const Chamada& chamada, const char* nome) {
  const auto achado = chamada.args.find(nome);
  if (achado == chamada.args.end() || achado->is_null()) return std::nullopt;
  return achado->get<std::int64_t>();
}

}  // namespace dz::store
