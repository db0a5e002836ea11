#include "base/pasta_de_dados.hpp"

#include <algorithm>

#include <cstdlib>

#include "base/configuracoes.hpp"
#include "base/disco.hpp"

namespace dz {

namespace {

std::filesystem::path baseDeDados() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".local" / "share";
}

}  // namespace

Resultado<std::filesystem::path> pastaDeDados() {
  auto pasta = baseDeDados() / configuracoes::identificador;
  if (auto criada = criarPastaPrivada(pasta); !criada) return falha(criada.error());
  return pasta;
}

void apertarPastaDeDados() {
  if (const auto pasta = pastaDeDados()) tirarAcessoDosOutros(*pasta);
}

namespace {

// ASCII letters, digits and hyphens, at least one: the id becomes part of a folder name, so "a-1"
// gives "chat-a-1" while "../b" is refused.
bool contaValida(std::string_view conta) {
  return !conta.empty() && std::ranges::all_of(conta, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

Resultado<std::filesystem::path> pastaDaConta(Estado& estado) {
  auto conta = estado.conta();
  if (!conta) return falha(conta.error());
  if (!contaValida(*conta)) return falha(textoContaInvalida);
  auto dados = pastaDeDados();
  if (!dados) return falha(dados.error());
  return *dados / "midia" / ("chat-" + *conta);
}

}  // namespace dz
