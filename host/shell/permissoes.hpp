#pragma once
// What the web view may grant a page that asks: the app's own page may raise desktop notifications; nothing else is
// granted, to it or to any other page (camera, microphone, location, clipboard, media keys...).
#include <string_view>

namespace dz::shell {

enum class Permissao { notificacoes, outra };

/// Whether the page loaded from `endereco` gets `pedida`: notifications on app://localhost only.
bool concederPermissao(Permissao pedida, std::string_view endereco);

}  // namespace dz::shell
