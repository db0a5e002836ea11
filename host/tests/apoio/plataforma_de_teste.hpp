/*
 * Each override stores its last argument in a public member for the test to read. The optional
 * ones start empty, so a test can tell a call that never came from one that passed false or zero.
 */
#pragma once
// A desktop without window or tray, remembering what commands asked of it.
#include <cstdint>
#include <optional>
#include <string>

#include "base/plataforma.hpp"

namespace dz::teste {

class PlataformaDeTeste : public Plataforma {
 public:
  void sair(int codigo) override { saida = codigo; }
  void mostrarIconeDaBandeja(bool visivel) override { iconeVisivel = visivel; }
  void verificarOrtografia(bool ligada) override { ortografia = ligada; }
  void aplicarZoom(int porcento) override { zoom = porcento; }
  void mostrarNaoLidas(std::int64_t total, const std::string& dica) override {
    naoLidas = total;
    this->dica = dica;
  }

  std::optional<int> saida;
  std::optional<bool> iconeVisivel;
  std::optional<bool> ortografia;
  std::optional<int> zoom;
  std::optional<std::int64_t> naoLidas;
  std::string dica;
};

}  // namespace dz::teste
