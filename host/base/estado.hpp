#pragma once
// The host's shared state: which account is open and its store. One instance lives as long as the process.
//
// Each field has its own lock; the two are never nested. A command that needs both takes `conta`, copies the id and
// releases it before taking `banco`. A lock whose holder failed with an exception counts as broken from then on,
// and every later use answers "Conta ocupada" or "Banco ocupado" instead of touching half-changed state.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/resultado.hpp"

namespace dz::store {
class Conexao;
}

namespace dz {

/// The open store's connection. The store hands it over with its own way of closing it, so this layer needs none of
/// the store's types (nor SQLite's header).
using ConexaoAberta = std::unique_ptr<store::Conexao, void (*)(store::Conexao*)>;

inline constexpr const char* textoContaOcupada = "Conta ocupada";
inline constexpr const char* textoNenhumaConta = "Nenhuma conta aberta";
inline constexpr const char* textoBancoOcupado = "Banco ocupado";
inline constexpr const char* textoBancoFechado = "Banco local ainda não foi aberto";

class Estado {
 public:
  /// The open account's id; "Conta ocupada" or "Nenhuma conta aberta" otherwise.
  Resultado<std::string> conta();

  /// Runs `uso` with the open store under the `banco` lock; "Banco ocupado" or "Banco local ainda não foi aberto"
  /// when it cannot. An exception from `uso` breaks the lock and propagates.
  template <class F>
  auto comBanco(F&& uso) -> std::invoke_result_t<F, store::Conexao&> {
    std::lock_guard trava(mutexBanco_);
    return usarBanco(std::forward<F>(uso));
  }

  /// As `comBanco`, but only while the open store is account `conta`'s: work that ran without a lock (a download)
  /// must not land in the store of an account opened meanwhile. "Nenhuma conta aberta" otherwise.
  template <class F>
  auto comBancoDaConta(const std::string& conta, F&& uso) -> std::invoke_result_t<F, store::Conexao&> {
    std::lock_guard trava(mutexBanco_);
    if (!bancoQuebrado_ && banco_ && contaDoBanco_ != conta) return falha(textoNenhumaConta);
    return usarBanco(std::forward<F>(uso));
  }

  /// Makes `banco` the open store of account `conta`: the connection first, then the id, so that a previous
  /// account's store is closed before the new id is visible.
  Resultado<void> abrir(std::string conta, ConexaoAberta banco);

  /// Closes the store and forgets the account, as the store's deletion needs.
  Resultado<void> limpar();

  /// Replaces only the connection (none closes it), of account `conta`. Used by the store's own opening and
  /// deletion, which hold no other lock at the time.
  Resultado<void> trocarBanco(ConexaoAberta banco, std::optional<std::string> conta);
  /// Replaces only the account id.
  Resultado<void> trocarConta(std::optional<std::string> conta);

 private:
  // Protected by mutexConta_.
  std::mutex mutexConta_;
  std::optional<std::string> conta_;
  bool contaQuebrada_ = false;

  // Called with mutexBanco_ held.
  template <class F>
  auto usarBanco(F&& uso) -> std::invoke_result_t<F, store::Conexao&> {
    if (bancoQuebrado_) return falha(textoBancoOcupado);
    if (!banco_) return falha(textoBancoFechado);
    try {
      return std::forward<F>(uso)(*banco_);
    } catch (...) {
      bancoQuebrado_ = true;
      throw;
    }
  }

  // Protected by mutexBanco_. `contaDoBanco_` is the account whose file `banco_` is; the id in `conta_` may differ
  // between the two steps of `abrir` and `limpar`.
  std::mutex mutexBanco_;
  ConexaoAberta banco_{nullptr, nullptr};
  std::optional<std::string> contaDoBanco_;
  bool bancoQuebrado_ = false;
};

}  // namespace dz
