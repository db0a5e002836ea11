/*
 * Passes an address to the desktop's default handler once its scheme is found on a short list.
 * abrirEndereco asks recusaDoAbridor first and reaches abrirNoSistema, which checks nothing
 * itself, only when no refusal comes back.
 */
#include "shell/linux/abridor.hpp"

#include <gio/gio.h>

#include <algorithm>

namespace dz {

Resultado<void> abrirNoSistema(const std::string& endereco) {
  GError* erro = nullptr;
  if (g_app_info_launch_default_for_uri(endereco.c_str(), nullptr, &erro)) return {};
  // The message is copied before g_clear_error frees it; a fixed text stands in when no GError was
  // set.
  std::string texto = erro ? erro->message : "não deu para abrir";
  g_clear_error(&erro);
  return falha(texto);
}

}  // namespace dz

namespace dz::shell {

bool esquemaExterno(const std::string& endereco) {
  const auto doisPontos = endereco.find(':');
  if (doisPontos == std::string::npos) return false;
  std::string esquema = endereco.substr(0, doisPontos);
  std::ranges::transform(esquema, esquema.begin(), [](unsigned char c) { return std::tolower(c); });
  return esquema == "http" || esquema == "https" || esquema == "mailto" || esquema == "tel";
}

std::optional<std::string> recusaDoAbridor(const std::string& endereco) {
  if (esquemaExterno(endereco)) return std::nullopt;
  return "Endereço não aceito: só dá para abrir endereços http, https, mailto e tel.";
}

Resultado<void> abrirEndereco(const std::string& endereco) {
  if (auto recusa = recusaDoAbridor(endereco)) return falha(*recusa);
  if (auto aberto = abrirNoSistema(endereco); !aberto) return falha("Não deu para abrir o endereço: " + aberto.error());
  return {};
}

}  // namespace dz::shell
