/*
 * Defines the argument checks that command tables refer to, each pairing a test with a Portuguese
 * phrase that completes the bridge's "deve ser" error message. The tests capture nothing, as they
 * are stored as plain function pointers. A null pointer means the key was absent, so it is handled
 * before the value is read.
 */
#include "base/comando.hpp"

#include <cstdint>
#include <limits>

namespace dz {

// The JSON library reports unsigned values as integers too, and parsed non-negative numbers are
// stored unsigned, so these need the range check. 9223372036854775807 passes and
// 9223372036854775808 does not; 5.0 is a floating-point value and fails both tests.
bool cabeEmInt64(const Json& valor) {
  if (valor.is_number_integer() && !valor.is_number_unsigned()) return true;
  return valor.is_number_unsigned() &&
         valor.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

namespace tipos {

// Absent "or null" arguments count as null, so a page may leave out an optional argument.
const TipoDeArgumento texto{"um texto", [](const Json* v) { return v && v->is_string(); }};
const TipoDeArgumento textoOuNulo{"um texto ou null",
                                  [](const Json* v) { return !v || v->is_null() || v->is_string(); }};
const TipoDeArgumento inteiro{"um número inteiro", [](const Json* v) { return v && cabeEmInt64(*v); }};
const TipoDeArgumento inteiroOuNulo{"um número inteiro ou null",
                                    [](const Json* v) { return !v || v->is_null() || cabeEmInt64(*v); }};
const TipoDeArgumento booleano{"um booleano", [](const Json* v) { return v && v->is_boolean(); }};
const TipoDeArgumento objeto{"um objeto", [](const Json* v) { return v && v->is_object(); }};
// Looks at the container alone; a handler that needs items of a certain shape must check them
// itself.
const TipoDeArgumento lista{"uma lista", [](const Json* v) { return v && v->is_array(); }};
// An empty list passes, so handlers must cope with having no items.
const TipoDeArgumento listaDeTextos{"uma lista de textos", [](const Json* v) {
                                      if (!v || !v->is_array()) return false;
                                      for (const auto& item : *v)
                                        if (!item.is_string()) return false;
                                      return true;
                                    }};
const TipoDeArgumento objetoDeTextos{"um objeto de textos", [](const Json* v) {
                                       if (!v || !v->is_object()) return false;
                                       // Iterating a JSON object this way yields its values, not
                                       // its keys: {"a":"1"} passes and {"a":1} fails. An empty
                                       // object passes.
                                       for (const auto& item : *v)
                                         if (!item.is_string()) return false;
                                       return true;
                                     }};
// Only absence is refused; an explicit JSON null is a value and passes.
const TipoDeArgumento qualquer{"um valor JSON", [](const Json* v) { return v != nullptr; }};

}  // namespace tipos
}  // namespace dz
