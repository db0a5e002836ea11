/*
 * Routes a named call from the page to its command and brings the answer back. A call is looked
 * up, decoded and checked, then takes one of three paths: started through iniciar, run in place,
 * or queued on the pool. The last path and the answers given through concluir return by way of
 * devolver, which posts them to the main loop. The shared flag aberto_ stops new calls and late
 * answers once it is false; it is held by shared pointer so that work still in flight can read it
 * without the dispatcher.
 */
#include "base/despachante.hpp"

#include <exception>

#include "base/json_estrito.hpp"

namespace dz {

namespace {

// A name or a system's error text may hold bytes that are not UTF-8; the answer must still be JSON.
Resposta erro(int status, std::string_view texto) { return {status, textoComoJson(texto)}; }

std::string prefixo(std::string_view nome) { return "Comando \"" + std::string(nome) + "\": "; }

// The replace handler puts a substitute character where a string is not valid UTF-8. The default
// handler would throw here, and for iniciar commands this runs outside executar's catch blocks.
Resposta comoResposta(const Resultado<Json>& resultado) {
  if (!resultado) return erro(400, resultado.error());
  return {200, resultado->dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace

// Moves the rows into a lookup by name and gives handlers their way onto the pool. The pool is
// held by reference, so it must live as long as the dispatcher and the context's copies of
// emSegundoPlano.
Despachante::Despachante(Contexto contexto, std::vector<Comando> comandos, PoolDeTarefas& pool,
                         AgendarNoLaco agendarNoLaco)
    : contexto_(contexto), pool_(pool), agendarNoLaco_(std::move(agendarNoLaco)) {
  contexto_.emSegundoPlano = [&pool](std::function<void()> tarefa) { pool.enviar(std::move(tarefa)); };
  for (auto& comando : comandos) {
    const std::string nome(comando.nome);
    // emplace leaves an existing entry alone, so the first row wins when a name comes twice.
    comandos_.emplace(nome, std::move(comando));
  }
}

// Turns the raw request into a Chamada or a message naming the command and the first argument at
// fault. Raw-body commands return before any parsing or argument check.
Resultado<Chamada> Despachante::decodificar(const Comando& comando, std::string corpo,
                                            std::map<std::string, std::string> cabecalhos) const {
  Chamada chamada;
  if (comando.corpoBruto) {
    chamada.corpo = std::move(corpo);
    chamada.cabecalhos = std::move(cabecalhos);
    return chamada;
  }
  // A blank body counts as an empty object, so a command without required arguments can be called
  // with no body at all.
  if (corpo.find_first_not_of(" \t\r\n") != std::string::npos) {
    auto lido = lerJsonEstrito(corpo);
    if (!lido) return falha(prefixo(comando.nome) + "argumentos ilegíveis (" + lido.error() + ")");
    if (!lido->is_object()) return falha(prefixo(comando.nome) + "os argumentos devem ser um objeto JSON");
    chamada.args = std::move(*lido);
  }
  for (const auto& argumento : comando.argumentos) {
    const auto achado = chamada.args.find(argumento.nome);
    // Absence is passed on as a null pointer, leaving each type to decide whether the argument is
    // optional.
    const Json* valor = achado == chamada.args.end() ? nullptr : &*achado;
    if (argumento.tipo.aceita(valor)) continue;
    const std::string nome(argumento.nome);
    // Keeps the two mistakes apart: selo without total is told that the argument is missing, while
    // selo with "3" is told that total must be an integer.
    if (!valor) return falha(prefixo(comando.nome) + "falta o argumento \"" + nome + "\"");
    return falha(prefixo(comando.nome) + "o argumento \"" + nome + "\" deve ser " + argumento.tipo.descricao);
  }
  return chamada;
}

// Runs a handler and turns its outcome, thrown exceptions included, into a reply. It is also
// called from pool tasks, which must not throw, so the final catch takes in anything not derived
// from std::exception.
Resposta Despachante::executar(const Comando& comando, const Chamada& chamada) {
  try {
    if (comando.executarEmTexto) {
      auto texto = comando.executarEmTexto(contexto_, chamada);
      if (!texto) return erro(400, texto.error());
      // The handler's text is already JSON and goes out as it is, without being parsed or checked.
      return {200, std::move(*texto)};
    }
    return comoResposta(comando.executar(contexto_, chamada));
  } catch (const std::exception& e) {
    return erro(400, prefixo(comando.nome) + "falha interna (" + e.what() + ")");
  } catch (...) {
    return erro(400, prefixo(comando.nome) + "falha interna");
  }
}

bool Despachante::recebeCorpoBruto(std::string_view nome) const {
  const auto achado = comandos_.find(nome);
  // An unknown name gives false here; despachar is the one that reports it, with a 404.
  return achado != comandos_.end() && achado->second.corpoBruto;
}

// Hands an answer to the main loop from whatever thread finished the work. It takes the flag and
// the scheduler as parameters because the dispatcher may not be reachable from the caller.
void Despachante::devolver(const std::shared_ptr<std::atomic<bool>>& aberto, const AgendarNoLaco& agendarNoLaco,
                           Responder responder, Resposta resposta) {
  if (!aberto->load()) return;
  agendarNoLaco([aberto, responder = std::move(responder), resposta = std::move(resposta)]() mutable {
    // Checked again on the loop, since the flag may have been cleared between posting this step
    // and running it.
    if (aberto->load()) responder(std::move(resposta));
  });
}

void Despachante::despachar(std::string_view nome, std::string corpo, std::map<std::string, std::string> cabecalhos,
                            Responder responder) {
  // Once closed, a call is dropped without an answer.
  if (!aberto_->load()) return;
  const auto achado = comandos_.find(nome);
  if (achado == comandos_.end()) return responder(erro(404, "Comando desconhecido: \"" + std::string(nome) + "\""));
  const Comando& comando = achado->second;
  auto chamada = decodificar(comando, std::move(corpo), std::move(cabecalhos));
  if (!chamada) return responder(erro(400, chamada.error()));
  if (comando.iniciar) {
    // Holds no pointer to the dispatcher: the work may end on another thread at any time.
    auto concluir = [aberto = aberto_, agendar = agendarNoLaco_,
                     responder = std::move(responder)](Resultado<Json> resultado) mutable {
      // The JSON text is produced on the finishing thread, so the loop receives a ready reply.
      // Moving responder out leaves this closure empty, one more reason for concluir to be called
      // once.
      devolver(aberto, agendar, std::move(responder), comoResposta(resultado));
    };
    try {
      comando.iniciar(contexto_, *chamada, std::move(concluir));
    } catch (const std::exception& e) {
      responder(erro(400, prefixo(comando.nome) + "falha interna (" + e.what() + ")"));
    }
    return;
  }
  if (comando.modo == Modo::sincrono) return responder(executar(comando, *chamada));
  // The task owns its arguments and responder but reaches the dispatcher and the command by
  // pointer and reference. The dispatcher must therefore outlive the pool's running tasks, and its
  // command table must not change while they run.
  pool_.enviar([this, &comando, chamada = std::move(*chamada), responder = std::move(responder)]() mutable {
    devolver(aberto_, agendarNoLaco_, std::move(responder), executar(comando, chamada));
  });
}

}  // namespace dz
