#pragma once
// A real store in a temporary folder, driven through the same dispatcher the app uses, so every call also passes
// the bridge's argument checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "base/despachante.hpp"
#include "base/estado.hpp"
#include "store/conexao.hpp"

namespace dz::teste {

class BancoDeTeste : public ::testing::Test {
 protected:
  BancoDeTeste();
  void SetUp() override;

  /// Runs a command: its JSON answer, or its error text.
  Resultado<Json> chamar(std::string_view nome, Json args = Json::object());
  /// Runs a command that must succeed.
  Json ok(std::string_view nome, Json args = Json::object());
  /// Runs a command: the answer's body exactly as the page receives it.
  Resposta responder(std::string_view nome, const Json& args);
  /// Runs raw SQL on the open store (for set-up and inspection the commands cannot do).
  void sql(const std::string& texto);
  /// The first column of the first row of `consulta`, as text ("" for NULL or no row).
  std::string valor(const std::string& consulta);
  std::int64_t contar(const std::string& consulta) { return std::stoll(valor(consulta)); }
  /// Every row of `messages` and `conversations`, to prove a failed command left the store as it was.
  std::string fotografia();

  PastaTemporaria pasta;
  Estado estado;

 private:
  class Plataforma;
  std::unique_ptr<dz::Plataforma> plataforma_;
  PoolDeTarefas pool_{1};
  std::unique_ptr<Despachante> despachante_;
};

/// The store file of `conta` opened through the engine with that account's key from the vault, and nothing else run
/// on it (no settings, no migration).
Resultado<ConexaoAberta> abrirComAChaveDoCofre(const std::filesystem::path& arquivo, const std::string& conta);

/// A server message record with the fields most tests need; `extra` overrides or adds fields.
Json mensagem(std::int64_t id, const std::string& conversa, const std::string& remetente, Json extra = Json::object());
/// A conversation record.
Json conversa(const std::string& id, Json extra = Json::object());

/// A store holding conversations "c" and "d", with sync pages ingested for user "eu" and no conversation open.
class BancoComDuasConversas : public BancoDeTeste {
 protected:
  void SetUp() override {
    BancoDeTeste::SetUp();
    ok("gravar_conversas", {{"lista", {conversa("c"), conversa("d")}}});
  }
  void ingerir(Json msgs) {
    ok("ingerir", {{"msgs", std::move(msgs)}, {"eu", "eu"}, {"aberta", nullptr}, {"fonte", "sync"}});
  }
};

}  // namespace dz::teste
