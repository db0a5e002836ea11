/*
 * Reads and replaces the account id and the open store, each under its own mutex. abrir and limpar
 * change both, store first, and stop if that step fails.
 */
#include "base/estado.hpp"

namespace dz {

Resultado<std::string> Estado::conta() {
  std::lock_guard trava(mutexConta_);
  if (contaQuebrada_) return falha(textoContaOcupada);
  if (!conta_) return falha(textoNenhumaConta);
  return *conta_;
}

Resultado<void> Estado::trocarBanco(ConexaoAberta banco, std::optional<std::string> conta) {
  std::lock_guard trava(mutexBanco_);
  if (bancoQuebrado_) return falha(textoBancoOcupado);
  // Closes the previous connection through its own deleter, still under the lock, so no comBanco
  // call can be using it.
  banco_ = std::move(banco);
  contaDoBanco_ = std::move(conta);
  return {};
}

Resultado<void> Estado::trocarConta(std::optional<std::string> conta) {
  std::lock_guard trava(mutexConta_);
  if (contaQuebrada_) return falha(textoContaOcupada);
  conta_ = std::move(conta);
  return {};
}

Resultado<void> Estado::abrir(std::string conta, ConexaoAberta banco) {
  if (auto feito = trocarBanco(std::move(banco), conta); !feito) return feito;
  return trocarConta(std::move(conta));
}

Resultado<void> Estado::limpar() {
  if (auto feito = trocarBanco({nullptr, nullptr}, std::nullopt); !feito) return feito;
  return trocarConta(std::nullopt);
}

}  // namespace dz
