#pragma once
#include <string_view>

namespace dz::configuracoes {

/// The product's version ("0.3.0"), the top CMakeLists' project version. It lives in one translation unit of its
/// own, so the build links a second program that is the same in all but the version it reports.
std::string_view versao();

}  // namespace dz::configuracoes
