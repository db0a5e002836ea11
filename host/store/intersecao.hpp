#pragma once
// The server ids two descending queries have in common, newest first, without stepping through all of either: the
// hits of a common word inside a small conversation, where the index has hundreds of thousands of hits and the
// conversation a few dozen messages.
#include <cstdint>
#include <string>
#include <vector>

#include "store/conexao.hpp"

namespace dz::store {

/// A query of ids in descending order: `sql` takes its own value as ?1 and an exclusive upper bound as ?2. It steps
/// at most `passosAntesDeSaltar` rows towards the other side's id before it jumps there with a new query: about what
/// a jump costs in steps.
struct FluxoDeIds {
  const char* sql;
  std::string valor;
  int passosAntesDeSaltar;
};

/// Up to `limite` ids below `antesDe` that both queries give, newest first. Each side steps while the other is a few
/// rows away and jumps once it is far, so the cost follows the smaller side.
Resultado<std::vector<std::int64_t>> idsEmComum(Conexao& conexao, const FluxoDeIds& a, const FluxoDeIds& b,
                                                std::int64_t antesDe, std::int64_t limite);

}  // namespace dz::store
