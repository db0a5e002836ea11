#pragma once
// Starting with the user's session. The app never registers itself: only the user's choice in the settings does.
#include <filesystem>

#include "base/comando.hpp"

namespace dz::desktop {

/// Whether the program is registered to start at log-on and the registration is enabled. Failure: the system's text.
Resultado<bool> registradoParaIniciar();
/// Registers the program (`programa` run with the single argument "--com-o-sistema") or removes the registration.
/// Failure: the system's text.
Resultado<void> registrarParaIniciar(bool ligar, const std::filesystem::path& programa);

/// The program the system should start: the installed one that handed this process over to a newer self-installed
/// version, else this process's own executable.
Resultado<std::filesystem::path> programaAtual();

/// Commands `abre_com_o_sistema` and `definir_abrir_com_o_sistema`.
Resultado<Json> abreComOSistema(Contexto&, const Chamada&);
Resultado<Json> definirAbrirComOSistema(Contexto&, const Chamada& chamada);

}  // namespace dz::desktop
