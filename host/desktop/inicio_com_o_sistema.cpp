/*
 * Answers the two commands for starting with the session by calling the system-specific functions,
 * whose error texts pass through unchanged. Switching also looks up the executable, even when
 * turning off.
 */
#include "desktop/inicio_com_o_sistema.hpp"

namespace dz::desktop {

Resultado<Json> abreComOSistema(Contexto&, const Chamada&) {
  auto registrado = registradoParaIniciar();
  if (!registrado) return falha(registrado.error());
  return *registrado;
}

Resultado<Json> definirAbrirComOSistema(Contexto&, const Chamada& chamada) {
  auto programa = programaAtual();
  if (!programa) return falha(programa.error());
  if (auto feito = registrarParaIniciar(chamada.args["ligar"].get<bool>(), *programa); !feito)
    return falha(feito.error());
  return nullptr;
}

}  // namespace dz::desktop
