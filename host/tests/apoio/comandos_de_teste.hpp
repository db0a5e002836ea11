#pragma once
// The host's whole command table behind a real dispatcher and task pool, with a fresh data directory per test.
// Async commands are awaited, so a test reads every answer the way the page would receive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "base/despachante.hpp"
#include "base/estado.hpp"

namespace dz::teste {

/// Shows an answer or an error text in failure messages.
std::string mostrar(const Resultado<Json>& resultado);

class ComandosDeTeste : public ::testing::Test {
 protected:
  ComandosDeTeste();
  ~ComandosDeTeste() override;

  /// Runs a JSON command or service: its answer, or its error text.
  Resultado<Json> chamar(std::string_view nome, Json args = Json::object());
  /// Starts a JSON command or service; the future holds its answer or its error text.
  std::future<Resultado<Json>> chamarSemEsperar(std::string_view nome, Json args = Json::object());
  /// Runs a raw-body command with its headers.
  Resultado<Json> chamarBruto(std::string_view nome, std::string corpo, std::map<std::string, std::string> cabecalhos);
  /// Opens the store of account "eu" (which also fixes the media folder).
  void abrirConta(const std::string& conta = "eu");
  /// "<data dir>/midia/chat-<conta>".
  std::filesystem::path pastaDaMidia(const std::string& conta = "eu") const;
  /// What the dispatcher hands every command, for calling a handler directly.
  Contexto contexto() { return {estado, *plataforma_}; }

  /// The dispatcher's task pool (four workers).
  PoolDeTarefas& pool() { return *pool_; }

  PastaTemporaria pasta;
  Estado estado;

 private:
  std::unique_ptr<Plataforma> plataforma_;
  std::unique_ptr<PoolDeTarefas> pool_;
  std::unique_ptr<Despachante> despachante_;
};

}  // namespace dz::teste

// gtest finds this through the answer type's namespaces, so failed comparisons of answers print them readably.
namespace nlohmann {
inline void PrintTo(const dz::Resultado<dz::Json>& resultado, std::ostream* saida) {
  *saida << dz::teste::mostrar(resultado);
}
}  // namespace nlohmann
