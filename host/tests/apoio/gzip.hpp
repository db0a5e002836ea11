#pragma once
// Gzip streams for building history archives in tests, fuzzing and benchmarks.
#include <string>
#include <string_view>

#include <zlib.h>

namespace dz::teste {

/// `claro` as one gzip stream at compression `nivel` (zlib's levels; fuzzing uses 1 for speed).
std::string gzip(std::string_view claro, int nivel = Z_DEFAULT_COMPRESSION);

}  // namespace dz::teste
