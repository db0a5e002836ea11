#pragma once
// The one way into the host's commands, shared by the app's ipc:// scheme and by dovuro-ponte.
//
// Threads: `despachar` is called on the main loop thread. Sync commands run there at once; async commands run on the
// pool, and commands that start their own work (network requests) answer from wherever it ends; those answers are
// handed back through `agendarNoLaco`, so `responder` always runs on the main loop thread. Any exception a command
// throws becomes an error answer here; nothing throws past the dispatcher.
//
// At exit, `encerrar` comes first: from then on no answer is handed back, since the main loop that would finish it
// is gone.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/comando.hpp"
#include "base/pool_de_tarefas.hpp"

namespace dz {

/// HTTP status and JSON body of one answer: 200 with the value, 400 with an error text, 404 for an unknown name.
struct Resposta {
  int status;
  std::string corpo;
};

class Despachante {
 public:
  using AgendarNoLaco = std::function<void(std::function<void()>)>;
  using Responder = std::function<void(Resposta)>;

  Despachante(Contexto contexto, std::vector<Comando> comandos, PoolDeTarefas& pool, AgendarNoLaco agendarNoLaco);

  void despachar(std::string_view nome, std::string corpo, std::map<std::string, std::string> cabecalhos,
                 Responder responder);

  /// Whether `nome` takes its payload as raw bytes (which may be large) rather than a JSON object.
  bool recebeCorpoBruto(std::string_view nome) const;

  /// Drops every answer not handed back yet and every later call. Main loop thread.
  void encerrar() { aberto_->store(false); }

 private:
  /// Checks the call against the command's arguments; the error text names the command and the argument.
  Resultado<Chamada> decodificar(const Comando& comando, std::string corpo,
                                 std::map<std::string, std::string> cabecalhos) const;
  Resposta executar(const Comando& comando, const Chamada& chamada);
  /// Hands `resposta` to the main loop unless the dispatcher was closed meanwhile. Any thread.
  static void devolver(const std::shared_ptr<std::atomic<bool>>& aberto, const AgendarNoLaco& agendarNoLaco,
                       Responder responder, Resposta resposta);

  Contexto contexto_;
  std::map<std::string, Comando, std::less<>> comandos_;
  PoolDeTarefas& pool_;
  AgendarNoLaco agendarNoLaco_;
  std::shared_ptr<std::atomic<bool>> aberto_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace dz
