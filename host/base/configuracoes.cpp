/*
 * Looks each setting up in the environment on every call and falls back to the build's value when
 * the variable is unset or blank.
 */
#include "base/configuracoes.hpp"

#include <cstdlib>

#ifndef DZ_ATUALIZACAO_MANIFESTO
#error "DZ_ATUALIZACAO_MANIFESTO must give the build's update manifest address"
#endif
#ifndef DZ_ATUALIZACAO_CHAVE
#error "DZ_ATUALIZACAO_CHAVE must give the build's update public key (may be empty)"
#endif

namespace dz::configuracoes {

namespace {

// The variable's value without surrounding blanks; empty when unset.
std::string doAmbiente(const char* nome) {
  const char* valor = std::getenv(nome);
  // A std::string must not be built from the null pointer that getenv gives for an unset variable.
  std::string texto = valor ? valor : "";
  const auto inicio = texto.find_first_not_of(" \t\r\n");
  // For " ab " `inicio` is 1 and the last non-blank is 2, so two characters are kept.
  return inicio == std::string::npos ? "" : texto.substr(inicio, texto.find_last_not_of(" \t\r\n") - inicio + 1);
}

}  // namespace

std::string origemDoServidor() {
  std::string origem = doAmbiente("DOVURO_SERVIDOR");
  while (!origem.empty() && origem.back() == '/') origem.pop_back();
  // Tested after the slashes are removed, so a value of just "/" also gives the default.
  return origem.empty() ? std::string(origemPadraoDoServidor) : origem;
}

std::string enderecoDoManifesto() {
  auto endereco = doAmbiente("DOVURO_ATUALIZACAO_MANIFESTO");
  return endereco.empty() ? DZ_ATUALIZACAO_MANIFESTO : endereco;
}

std::string chaveDeAtualizacao() {
  auto chave = doAmbiente("DOVURO_ATUALIZACAO_CHAVE");
  return chave.empty() ? DZ_ATUALIZACAO_CHAVE : chave;
}

}  // namespace dz::configuracoes
