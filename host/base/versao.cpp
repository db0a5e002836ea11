#include "base/versao.hpp"

#ifndef DZ_VERSAO
#error "DZ_VERSAO must name the version this program reports"
#endif

namespace dz::configuracoes {

std::string_view versao() { return DZ_VERSAO; }

}  // namespace dz::configuracoes
