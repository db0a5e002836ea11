#include "store/intersecao.hpp"

#include <optional>

namespace dz::store {

namespace {

// One side: its statement, open from some bound down, and the id it stands on (none once it has run out).
class Lado {
 public:
  Lado(Conexao& conexao, const FluxoDeIds& fluxo) : conexao_(conexao), fluxo_(fluxo) {}

  /// Starts again from the ids below `abaixoDe`.
  Resultado<void> saltar(std::int64_t abaixoDe) {
    sentenca_.reset();
    auto aberta = conexao_.preparar(fluxo_.sql, {fluxo_.valor, abaixoDe});
    if (!aberta) return falha(aberta.error());
    sentenca_.emplace(std::move(*aberta));
    return avancar();
  }

  Resultado<void> avancar() {
    auto linha = sentenca_->proxima();
    if (!linha) return falha(linha.error());
    atual_ = *linha ? std::optional<std::int64_t>(sentenca_->inteiro(0)) : std::nullopt;
    return {};
  }

  /// Moves to the first id at or below `alvo`: steps while that is cheap, else starts again from it.
  Resultado<void> descerAte(std::int64_t alvo) {
    for (int passos = 0; atual_ && *atual_ > alvo; ++passos) {
      if (passos == fluxo_.passosAntesDeSaltar) return saltar(alvo + 1);
      if (auto feito = avancar(); !feito) return feito;
    }
    return {};
  }

  const std::optional<std::int64_t>& atual() const { return atual_; }

 private:
  Conexao& conexao_;
  const FluxoDeIds& fluxo_;
  std::optional<Sentenca> sentenca_;
  std::optional<std::int64_t> atual_;
};

}  // namespace

Resultado<std::vector<std::int64_t>> idsEmComum(Conexao& conexao, const FluxoDeIds& a, const FluxoDeIds& b,
                                                std::int64_t antesDe, std::int64_t limite) {
  std::vector<std::int64_t> comuns;
  Lado ladoA(conexao, a), ladoB(conexao, b);
  if (auto feito = ladoA.saltar(antesDe); !feito) return falha(feito.error());
  if (auto feito = ladoB.saltar(antesDe); !feito) return falha(feito.error());
  while (ladoA.atual() && ladoB.atual() && static_cast<std::int64_t>(comuns.size()) < limite) {
    const std::int64_t idA = *ladoA.atual(), idB = *ladoB.atual();
    Resultado<void> feito;
    if (idA == idB) {
      comuns.push_back(idA);
      feito = ladoA.avancar();
      if (feito) feito = ladoB.avancar();
    } else if (idA > idB) {
      feito = ladoA.descerAte(idB);
    } else {
      feito = ladoB.descerAte(idA);
    }
    if (!feito) return falha(feito.error());
  }
  return comuns;
}

}  // namespace dz::store
