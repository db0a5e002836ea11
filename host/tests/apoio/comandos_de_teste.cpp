/*
 * Runs commands through a real dispatcher and turns its callback replies into results a test can
 * read. Every call fills a promise from the reply: chamar and chamarBruto block on its future,
 * while chamarSemEsperar hands it back. A 200 reply becomes the parsed JSON, any other status a
 * failure with its text.
 */
#include "apoio/comandos_de_teste.hpp"

#include <future>

#include "apoio/plataforma_de_teste.hpp"
#include "app/tabela_de_servicos.hpp"

namespace dz::teste {

// The pasta member is built before these, so XDG_DATA_HOME already points into the temporary
// folder when the platform and dispatcher start.
ComandosDeTeste::ComandosDeTeste()
    : plataforma_(std::make_unique<PlataformaDeTeste>()), pool_(std::make_unique<PoolDeTarefas>(4)) {
  despachante_ = std::make_unique<Despachante>(Contexto{estado, *plataforma_}, tabelaCompleta(), *pool_,
                                               [](std::function<void()> tarefa) { tarefa(); });
}

// Members go in reverse order of declaration: the dispatcher before the pool and platform it was
// given, the temporary folder last.
ComandosDeTeste::~ComandosDeTeste() = default;

std::string mostrar(const Resultado<Json>& resultado) {
  return resultado ? resultado->dump() : "erro: " + resultado.error();
}

namespace {

std::future<Resultado<Json>> despachar(Despachante& despachante, std::string_view nome, std::string corpo,
                                       std::map<std::string, std::string> cabecalhos) {
  // Shared with the callback, which may run after this function has returned.
  auto promessa = std::make_shared<std::promise<Resultado<Json>>>();
  auto futuro = promessa->get_future();
  despachante.despachar(nome, std::move(corpo), std::move(cabecalhos), [promessa](Resposta r) {
    Json valor = Json::parse(r.corpo);
    if (r.status == 200)
      promessa->set_value(std::move(valor));
    else
      promessa->set_value(falha(valor.get<std::string>()));
  });
  return futuro;
}

}  // namespace

Resultado<Json> ComandosDeTeste::chamarBruto(std::string_view nome, std::string corpo,
                                             std::map<std::string, std::string> cabecalhos) {
  return despachar(*despachante_, nome, std::move(corpo), std::move(cabecalhos)).get();
}

std::future<Resultado<Json>> ComandosDeTeste::chamarSemEsperar(std::string_view nome, Json args) {
  return despachar(*despachante_, nome, args.dump(), {});
}

Resultado<Json> ComandosDeTeste::chamar(std::string_view nome, Json args) { return chamarBruto(nome, args.dump(), {}); }

void ComandosDeTeste::abrirConta(const std::string& conta) {
  const auto aberto = chamar("banco_abrir", {{"usuario", conta}});
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(aberto) << aberto.error();
}

std::filesystem::path ComandosDeTeste::pastaDaMidia(const std::string& conta) const {
  return pasta.pastaDeDados() / "midia" / ("chat-" + conta);
}

}  // namespace dz::teste
