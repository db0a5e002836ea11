/*
 * Gives the computer a lasting id and describes it as JSON. The command asks for the id on every
 * call and nothing is cached in memory, so the file alone keeps it stable. Errors from finding the
 * folder or writing the file reach the caller.
 */
#include "vault/aparelho.hpp"

#include <glib.h>

#include <fstream>
#include <iterator>

#include "base/disco.hpp"
#include "base/pasta_de_dados.hpp"

namespace dz::vault {

const char* const nomeDoSistema = "Linux";

namespace {

std::string aparado(const std::string& texto) {
  const auto inicio = texto.find_first_not_of(" \t\r\n\f\v");
  // Without this return, blank text would make substr throw.
  if (inicio == std::string::npos) return {};
  return texto.substr(inicio, texto.find_last_not_of(" \t\r\n\f\v") - inicio + 1);
}

}  // namespace

Resultado<std::string> idDoAparelho() {
  const auto pasta = pastaDeDados();
  if (!pasta) return falha(pasta.error());
  const auto arquivo = *pasta / "aparelho.txt";
  if (std::ifstream entrada(arquivo, std::ios::binary); entrada) {
    // Length is counted in characters, not bytes, and only after the UTF-8 check that
    // g_utf8_strlen relies on.
    const std::string lido = aparado(std::string(std::istreambuf_iterator<char>(entrada), {}));
    // Any id of 8 or more characters is kept as it is; only unreadable or too short ones are replaced.
    if (g_utf8_validate(lido.data(), static_cast<gssize>(lido.size()), nullptr) &&
        g_utf8_strlen(lido.data(), static_cast<gssize>(lido.size())) >= 8)
      return lido;
  }
  gchar* novo = g_uuid_string_random();
  const std::string id = novo;
  g_free(novo);
  // The id is returned only once stored; otherwise the next call would give a different one.
  if (auto gravado = substituirPrivado(arquivo, id); !gravado) return falha(gravado.error());
  return id;
}

Resultado<Json> aparelho(Contexto&, const Chamada&) {
  auto id = idDoAparelho();
  if (!id) return falha(id.error());
  Json descricao = Json::object();
  descricao["deviceId"] = *id;
  descricao["deviceName"] = std::string("Dovuro Zezirezov no ") + nomeDoSistema;
  descricao["sistema"] = nomeDoSistema;
  return descricao;
}

}  // namespace dz::vault
