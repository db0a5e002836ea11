#pragma once
#include <string_view>

#include "app/resultado.hpp"

namespace dz {

/// Parses JSON text, refusing a key given twice in one object (a plain parser would silently keep the last one).
/// Failure: a short Portuguese description of what is wrong.
Resultado<Json> lerJsonEstrito(std::string_view texto);

}  // namespace dz
