/*
 * Runs store commands for the tests and turns their asynchronous answers into plain return values.
 * A call goes from ok to chamar to responder, which sends it through the dispatcher and blocks
 * until the answer arrives; chamar then splits success from error by status. sql and valor skip
 * the commands and work on the same open connection through estado, so a store must be open first.
 * The record builders at the end supply default fields that a test can override.
 */
#include "store/banco_de_teste.hpp"
#include "apoio/plataforma_de_teste.hpp"

#include <cstdio>
#include <future>
#include <memory>

#include "app/tabela_de_comandos.hpp"
#include "base/json_estrito.hpp"
#include "store/abertura.hpp"
#include "vault/cofre.hpp"

namespace dz::teste {

// The key is applied straight after opening, before any statement reads the file, as an encrypted
// database requires. The vault's answer has two levels: a failed lookup is an error, while a
// lookup that finds no entry is an empty value with its own message.
Resultado<ConexaoAberta> abrirComAChaveDoCofre(const std::filesystem::path& arquivo, const std::string& conta) {
  auto texto = vault::lerDoCofre(store::entradaDaChave(conta));
  if (!texto) return falha(texto.error());
  if (!*texto) return falha("no key in the vault");
  auto chave = store::chaveDoTexto(**texto);
  if (!chave) return falha("a malformed key in the vault");
  auto conexao = store::Conexao::abrir(arquivo);
  if (!conexao) return conexao;
  if (auto feito = store::aplicarChave((*conexao)->handle(), *chave); !feito) return falha(feito.error());
  return conexao;
}

class BancoDeTeste::Plataforma : public teste::PlataformaDeTeste {};

BancoDeTeste::BancoDeTeste() : plataforma_(std::make_unique<Plataforma>()) {
  // The last argument runs a handed-over task at once on the calling thread, so no event loop is
  // needed.
  despachante_ = std::make_unique<Despachante>(Contexto{estado, *plataforma_}, tabelaDeComandos(), pool_,
                                               [](std::function<void()> tarefa) { tarefa(); });
}

void BancoDeTeste::SetUp() { ASSERT_TRUE(chamar("banco_abrir", {{"usuario", "eu"}})); }

Resposta BancoDeTeste::responder(std::string_view nome, const Json& args) {
  // Async commands (banco_abrir among them) answer from the pool's thread.
  auto promessa = std::make_shared<std::promise<Resposta>>();
  auto futuro = promessa->get_future();
  despachante_->despachar(nome, args.dump(), {}, [promessa](Resposta r) { promessa->set_value(std::move(r)); });
  return futuro.get();
}

Resultado<Json> BancoDeTeste::chamar(std::string_view nome, Json args) {
  const Resposta resposta = responder(nome, args);
  // Strict, so an answer with a key given twice fails here instead of reading as its last copy.
  auto corpo = lerJsonEstrito(resposta.corpo);
  if (!corpo) return falha("resposta ilegível: " + corpo.error() + ": " + resposta.corpo);
  if (resposta.status == 200) return *corpo;
  // An error's body is a JSON string; get() throws if it is anything else.
  return falha(corpo->get<std::string>());
}

Json BancoDeTeste::ok(std::string_view nome, Json args) {
  auto resposta = chamar(nome, std::move(args));
  EXPECT_TRUE(resposta) << nome << ": " << resposta.error();
  // EXPECT does not stop the test, so a failed command goes on as a JSON null.
  return resposta ? *resposta : Json();
}

void BancoDeTeste::sql(const std::string& texto) {
  auto feito = estado.comBanco([&](store::Conexao& c) { return c.executar(texto.c_str()); });
  // ASSERT leaves just this function; the calling test carries on.
  ASSERT_TRUE(feito) << texto << ": " << feito.error();
}

std::string BancoDeTeste::valor(const std::string& consulta) {
  auto lido = estado.comBanco([&](store::Conexao& c) -> Resultado<std::string> {
    auto s = c.preparar(consulta);
    if (!s) return falha(s.error());
    auto linha = s->proxima();
    if (!linha) return falha(linha.error());
    return *linha ? s->texto(0) : std::string();
  });
  EXPECT_TRUE(lido) << consulta << ": " << lido.error();
  return lido ? *lido : std::string();
}

std::string BancoDeTeste::fotografia() {
  // Each COALESCE matters: group_concat over an empty table is NULL, and NULL joined with || would
  // wipe out the whole text. The inner ORDER BY makes two snapshots comparable.
  return valor(
      "SELECT (SELECT COALESCE(group_concat(x, '|'), '') FROM (SELECT key || id || data || hidden AS x FROM messages "
      "ORDER BY key)) || '#' || (SELECT COALESCE(group_concat(y, '|'), '') FROM (SELECT id || unread_count || "
      "COALESCE(last_message_key, '-') || last_activity_at || data AS y FROM conversations ORDER BY id)) || '#' || "
      "(SELECT COALESCE(group_concat(z, '|'), '') FROM (SELECT id || data AS z FROM users ORDER BY id))");
}

Json mensagem(std::int64_t id, const std::string& conversa, const std::string& remetente, Json extra) {
  // Minutes and seconds come from the id, so a higher id is later: 75 gives 00:01:15. The clock
  // wraps at 3600, where ids start to repeat times.
  char quando[32];
  std::snprintf(quando, sizeof quando, "2026-01-01T00:%02lld:%02lldZ", static_cast<long long>(id / 60 % 60),
                static_cast<long long>(id % 60));
  Json m{{"id", id},
         {"publicId", "pub" + std::to_string(id)},
         {"conversationId", conversa},
         {"senderId", remetente},
         {"type", "TEXT"},
         {"content", "texto " + std::to_string(id)},
         {"createdAt", quando},
         {"updatedAt", quando}};
  // Merged last, so a field in `extra` replaces the default, a null included.
  m.update(extra);
  return m;
}

Json conversa(const std::string& id, Json extra) {
  Json c{{"id", id}, {"type", "DIRECT"}, {"updatedAt", "2026-01-01T00:00:00Z"}};
  c.update(extra);
  return c;
}

}  // namespace dz::teste
