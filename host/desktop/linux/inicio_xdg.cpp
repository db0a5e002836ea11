// Start with the session through an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<identifier>.desktop.
#include <glib.h>

#include <cstdlib>

#include "base/configuracoes.hpp"
#include "desktop/inicio_com_o_sistema.hpp"

namespace dz::desktop {

namespace {

// An XDG_CONFIG_HOME that is not absolute is ignored; without HOME the folder becomes "/.config".
std::filesystem::path arquivoDeInicio() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    base = xdg;
  else
    base = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / ".config";
  return base / "autostart" / (std::string(configuracoes::identificador) + ".desktop");
}

// One Exec argument: quoted by the desktop-entry rules, then escaped again as a desktop-entry string, with "%"
// doubled so no field code is seen in a path.
std::string argumentoDeExec(const std::string& argumento) {
  std::string citado = "\"";
  // First pass: characters that stay special inside double quotes get a backslash, so a$b becomes
  // "a\$b", quotes included.
  for (char c : argumento) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
    citado += c;
  }
  citado += '"';
  std::string escapado;
  // Second pass, over the quoted text: each backslash doubles, the ones just added too, so a$b
  // ends as "a\\$b" and one backslash in the path ends as four. The passes cannot be swapped,
  // since the reader undoes the string escaping before the quoting.
  for (char c : citado) {
    if (c == '\\')
      escapado += "\\\\";
    else if (c == '%')
      escapado += "%%";
    else
      escapado += c;
  }
  return escapado;
}

// Takes ownership of `erro`, which must not be null: the message is copied before the free that
// destroys it.
std::string textoDoErro(GError* erro) {
  std::string texto = erro->message;
  g_error_free(erro);
  return texto;
}

}  // namespace

Resultado<std::filesystem::path> programaAtual() {
  if (const char* lancador = std::getenv(configuracoes::variavelDoLancador); lancador && *lancador == '/')
    return std::filesystem::path(lancador);
  std::error_code erro;
  auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (erro) return falha(erro.message());
  return caminho;
}

Resultado<bool> registradoParaIniciar() {
  const auto arquivo = arquivoDeInicio();
  GKeyFile* entrada = g_key_file_new();
  GError* erro = nullptr;
  if (!g_key_file_load_from_file(entrada, arquivo.c_str(), G_KEY_FILE_NONE, &erro)) {
    g_key_file_free(entrada);
    // No entry just means not registered, so the answer is false; other load failures are
    // reported.
    if (g_error_matches(erro, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      g_error_free(erro);
      return false;
    }
    return falha(textoDoErro(erro));
  }
  // A key that is missing or does not hold a boolean counts as `padrao`.
  const auto verdadeiro = [&](const char* chave, bool padrao) {
    GError* semValor = nullptr;
    const gboolean valor = g_key_file_get_boolean(entrada, "Desktop Entry", chave, &semValor);
    if (semValor) {
      g_error_free(semValor);
      return padrao;
    }
    return valor != FALSE;
  };
  // Either key can switch the entry off: Hidden=true, or X-GNOME-Autostart-enabled=false. An entry
  // with neither counts as enabled.
  const bool ligado = !verdadeiro("Hidden", false) && verdadeiro("X-GNOME-Autostart-enabled", true);
  g_key_file_free(entrada);
  return ligado;
}

Resultado<void> registrarParaIniciar(bool ligar, const std::filesystem::path& programa) {
  const auto arquivo = arquivoDeInicio();
  std::error_code erro;
  if (!ligar) {
    // Removing a file that is not there is no error, so turning the start off twice succeeds.
    std::filesystem::remove(arquivo, erro);
    if (erro) return falha(erro.message());
    return {};
  }
  std::filesystem::create_directories(arquivo.parent_path(), erro);
  if (erro) return falha(erro.message());
  const std::string nome(configuracoes::nomeDoProduto);
  const std::string conteudo = "[Desktop Entry]\nType=Application\nName=" + nome +
                               "\nExec=" + argumentoDeExec(programa.string()) +
                               " --com-o-sistema\nIcon=" + std::string(configuracoes::identificador) +
                               "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  GError* falhaDeEscrita = nullptr;
  // GLib writes a temporary file and renames it over the entry, so a failed write leaves the
  // previous one in place.
  if (!g_file_set_contents(arquivo.c_str(), conteudo.data(), static_cast<gssize>(conteudo.size()), &falhaDeEscrita))
    return falha(textoDoErro(falhaDeEscrita));
  return {};
}

}  // namespace dz::desktop
