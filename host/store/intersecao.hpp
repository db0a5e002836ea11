#pragma once
// The server ids two descending queries have in common, newest first, without stepping through all of either: the
// hits of a common word inside a small conversation, where the index has hundreds of thousands of hits and the
// conversation a few dozen messages.
#include <cstdint>
#include <string>
#include <vector>

#include "store/conexao.hpp"

namespace dz::store {

/// A query of ids in descending order: `sql` takes its own value as ?1 and an exclusive upper bound as ?2.
struct FluxoDeIds {
  const char* sql;
  std::string valor;
};

/// Up to `limite` ids below `antesDe` that both queries give, newest first. Each side steps while the other is a few
/// rows away and jumps (a new query from the other's id) once it has stepped `passosAntesDeSaltar` rows without
/// meeting it, so the cost follows the smaller side.
Resultado<std::vector<std::int64_t>> idsEmComum(Conexao& conexao, const FluxoDeIds& a, const FluxoDeIds& b,
                                                std::int64_t antesDe, std::int64_t limite,
                                                int passosAntesDeSaltar = 64);

}  // namespace dz::store
