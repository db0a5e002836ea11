#include "desktop/selo.hpp"

namespace dz::desktop {

std::string dicaDeNaoLidas(std::int64_t total) {
  if (total == 0) return "Dovuro Zezirezov";
  if (total == 1) return "Dovuro Zezirezov · 1 conversa não lida";
  return "Dovuro Zezirezov · " + std::to_string(total) + " conversas não lidas";
}

Resultado<Json> selo(Contexto& contexto, const Chamada& chamada) {
  const auto total = chamada.args["total"].get<std::int64_t>();
  contexto.plataforma.mostrarNaoLidas(total, dicaDeNaoLidas(total));
  return nullptr;
}

}  // namespace dz::desktop
