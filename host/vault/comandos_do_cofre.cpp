/*
 * Connects the vault commands to the store functions: each takes its texts from the call's
 * arguments, runs one store operation and passes on the error text or a JSON answer.
 */
#include "vault/cofre.hpp"

namespace dz::vault {

Resultado<Json> cofreLer(Contexto&, const Chamada& chamada) {
  auto lido = lerDoCofre(chamada.args["nome"].get<std::string>());
  if (!lido) return falha(lido.error());
  // Only a missing entry becomes null.
  return *lido ? Json(**lido) : Json(nullptr);
}

Resultado<Json> cofreGravar(Contexto&, const Chamada& chamada) {
  auto feito = gravarNoCofre(chamada.args["nome"].get<std::string>(), chamada.args["valor"].get<std::string>());
  if (!feito) return falha(feito.error());
  return nullptr;
}

Resultado<Json> cofreApagar(Contexto&, const Chamada& chamada) {
  auto feito = apagarDoCofre(chamada.args["nome"].get<std::string>());
  if (!feito) return falha(feito.error());
  return nullptr;
}

}  // namespace dz::vault
