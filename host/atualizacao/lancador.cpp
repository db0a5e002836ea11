/*
 * Chooses the executable to run by comparing the version "atual" names with the running one, and
 * falls back to this process's own file for a restart.
 */
#include "atualizacao/lancador.hpp"

#include <sys/stat.h>

#include "atualizacao/instalacao.hpp"
#include "atualizacao/versoes.hpp"
#include "base/versao.hpp"

namespace dz::atualizacao {

namespace {

constexpr const char* esteExecutavel = "/proc/self/exe";

}  // namespace

std::optional<std::filesystem::path> executavelMaisNovo(const std::filesystem::path& versoes,
                                                        std::string_view versaoPropria,
                                                        const std::filesystem::path& executavelProprio) {
  const auto atual = versaoAtual(versoes);
  // Strictly newer: an equal or older installed version gives none, so the running copy carries
  // on.
  if (!atual || compararVersoes(*atual, versaoPropria) != std::strong_ordering::greater) return std::nullopt;
  auto candidato = versoes / *atual / nomeDoExecutavel;
  struct stat dele {};
  struct stat meu {};
  if (::stat(candidato.c_str(), &dele) != 0 || !S_ISREG(dele.st_mode)) return std::nullopt;
  // Device and inode are compared because paths would differ: "/proc/self/exe" never matches the
  // candidate's path as text.
  if (::stat(executavelProprio.c_str(), &meu) == 0 && meu.st_dev == dele.st_dev && meu.st_ino == dele.st_ino)
    return std::nullopt;
  return candidato;
}

std::optional<std::filesystem::path> executavelParaIniciar() {
  const auto versoes = pastaDeVersoes();
  // Without a data directory there is simply nothing to hand over to.
  if (!versoes) return std::nullopt;
  return executavelMaisNovo(*versoes, configuracoes::versao(), esteExecutavel);
}

std::filesystem::path executavelDoReinicio() { return executavelParaIniciar().value_or(esteExecutavel); }

}  // namespace dz::atualizacao
