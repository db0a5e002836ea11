#include "shell/linux/ortografia.hpp"

#include <algorithm>

namespace dz::shell {

std::vector<std::string> idiomasDaOrtografia(const std::vector<std::string>& nomesDoLocale) {
  std::vector<std::string> idiomas{"pt_BR"};
  for (const auto& nome : nomesDoLocale) {
    // "pt_BR.UTF-8" and "sr_RS@latin" repeat a plain name given too; enchant knows dictionaries by the plain one.
    if (nome.empty() || nome == "C" || nome == "POSIX" || nome.find_first_of(".@") != std::string::npos) continue;
    if (std::ranges::find(idiomas, nome) == idiomas.end()) idiomas.push_back(nome);
  }
  return idiomas;
}

void definirOrtografia(WebKitWebContext* contexto, bool ligada) {
  if (ligada) {
    std::vector<std::string> nomes;
    for (const gchar* const* nome = g_get_language_names(); *nome; ++nome) nomes.emplace_back(*nome);
    const auto idiomas = idiomasDaOrtografia(nomes);
    std::vector<const gchar*> lista;
    for (const auto& idioma : idiomas) lista.push_back(idioma.c_str());
    lista.push_back(nullptr);
    // A language without a dictionary on this system is skipped by WebKit.
    webkit_web_context_set_spell_checking_languages(contexto, lista.data());
  }
  webkit_web_context_set_spell_checking_enabled(contexto, ligada);
}

}  // namespace dz::shell
