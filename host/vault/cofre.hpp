#pragma once
// Short secret texts kept in the system's credential store, addressed by the app's vault service and an entry name.
// Any thread may call; each call talks to the store synchronously.
#include <optional>
#include <string>

#include "base/comando.hpp"

namespace dz::vault {

/// The entry's text; nothing when there is no such entry. Any other failure (a locked or absent store, an entry
/// that is not text) is an error with the store's own text: a locked keyring must never pass for "no entry".
Resultado<std::optional<std::string>> lerDoCofre(const std::string& nome);
/// Creates the entry or replaces its text.
Resultado<void> gravarNoCofre(const std::string& nome, const std::string& valor);
/// Deletes the entry; a missing entry is no failure.
Resultado<void> apagarDoCofre(const std::string& nome);

Resultado<Json> cofreLer(Contexto&, const Chamada&);
Resultado<Json> cofreGravar(Contexto&, const Chamada&);
Resultado<Json> cofreApagar(Contexto&, const Chamada&);

}  // namespace dz::vault
