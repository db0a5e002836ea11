/*
 * Finds the Downloads folder and hands files to the desktop. A path becomes a file URI first,
 * which then goes to abrirNoSistema or, to select the file, to the file manager over the session
 * bus.
 */
#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "base/sistema.hpp"
#include "files/sistema.hpp"

namespace dz::arquivos {

namespace fs = std::filesystem;

namespace {

struct LiberarG {
  void operator()(gchar* p) const { g_free(p); }
};

Resultado<std::string> uriDoArquivo(const fs::path& arquivo) {
  GError* erro = nullptr;
  // Needs an absolute path. GLib allocates the text, and LiberarG frees it on each way out.
  std::unique_ptr<gchar, LiberarG> uri(g_filename_to_uri(arquivo.c_str(), nullptr, &erro));
  if (!uri) {
    std::string texto = erro ? erro->message : "endereço inválido";
    g_clear_error(&erro);
    return falha(texto);
  }
  return std::string(uri.get());
}

fs::path casa() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::path(g_get_home_dir());
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a quoted path, "$HOME/..." or absolute. Read on every call, so a changed
// setting applies at once.
std::optional<fs::path> diretorioXdg() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path base = config && *config ? fs::path(config) : casa() / ".config";
  std::ifstream entrada(base / "user-dirs.dirs");
  for (std::string linha; std::getline(entrada, linha);) {
    const std::string chave = "XDG_DOWNLOAD_DIR=";
    if (!linha.starts_with(chave)) continue;
    std::string valor = linha.substr(chave.size());
    if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
    // "$HOME/Baixados" leaves "/Baixados"; without relative_path the leading slash would make the
    // `/` operator discard the home folder.
    if (valor.starts_with("$HOME")) return casa() / fs::path(valor.substr(5)).relative_path();
    if (valor.starts_with("/")) return fs::path(valor);
  }
  return std::nullopt;
}

}  // namespace

fs::path lugarDosDownloads() { return diretorioXdg().value_or(casa() / "Downloads"); }

Resultado<fs::path> pastaDeDownloads() {
  const fs::path pasta = lugarDosDownloads();
  std::error_code erro;
  fs::create_directories(pasta, erro);
  if (erro) return falha(erro.message());
  return pasta;
}

Resultado<void> abrirComAplicativoPadrao(const fs::path& arquivo) {
  auto uri = uriDoArquivo(arquivo);
  if (!uri) return falha(uri.error());
  return abrirNoSistema(*uri);
}

Resultado<void> mostrarNoGerenciador(const fs::path& arquivo) {
  auto uri = uriDoArquivo(arquivo);
  if (!uri) return falha(uri.error());
  GError* erro = nullptr;
  GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erro);
  if (barramento) {
    // The "^as" format reads the array up to its null entry.
    const gchar* uris[] = {uri->c_str(), nullptr};
    // Waits up to 5000 ms for an answer. The call takes over the floating GVariant, so the
    // arguments need no release, while the answer does.
    GVariant* resposta = g_dbus_connection_call_sync(
        barramento, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &erro);
    g_object_unref(barramento);
    if (resposta) {
      g_variant_unref(resposta);
      return {};
    }
  }
  // Discards the error of either the connection or the call, since both lead to the fallback; with
  // no error set it does nothing.
  g_clear_error(&erro);
  // No file manager speaks the interface: the folder alone is the next best thing.
  auto pasta = uriDoArquivo(arquivo.parent_path());
  if (!pasta) return falha(pasta.error());
  return abrirNoSistema(*pasta);
}

}  // namespace dz::arquivos
