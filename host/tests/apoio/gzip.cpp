/*
 * Compresses a whole text with a single deflate call, which can finish because deflateBound sizes
 * the output first; the result is then cut to the bytes written.
 */
#include "apoio/gzip.hpp"

namespace dz::teste {

std::string gzip(std::string_view claro, int nivel) {
  z_stream fluxo{};
  // Adding 16 to the window bits selects the gzip wrapper instead of zlib's.
  deflateInit2(&fluxo, nivel, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string saida(deflateBound(&fluxo, claro.size()), '\0');
  fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(claro.data()));
  fluxo.avail_in = static_cast<uInt>(claro.size());
  fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
  fluxo.avail_out = static_cast<uInt>(saida.size());
  deflate(&fluxo, Z_FINISH);
  saida.resize(fluxo.total_out);
  deflateEnd(&fluxo);
  return saida;
}

}  // namespace dz::teste
