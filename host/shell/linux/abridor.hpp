#pragma once
#include <optional>
#include <string>

#include "base/resultado.hpp"
#include "base/sistema.hpp"

namespace dz::shell {

/// True for the link schemes the page may hand to the system: http, https, mailto and tel.
bool esquemaExterno(const std::string& endereco);

/// Why the page's opener refuses `endereco`; nothing when the address may go to the system.
std::optional<std::string> recusaDoAbridor(const std::string& endereco);

/// The page's opener: an http, https, mailto or tel address goes to the user's default handler; anything else is
/// refused before the system sees it.
Resultado<void> abrirEndereco(const std::string& endereco);

}  // namespace dz::shell
