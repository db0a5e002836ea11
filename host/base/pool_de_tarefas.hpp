#pragma once
// A fixed set of worker threads for the async commands' blocking work (files, and the waits of commands that read
// or write what they transfer).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dz {

class PoolDeTarefas {
 public:
  explicit PoolDeTarefas(unsigned trabalhadores);
  ~PoolDeTarefas() { encerrar(); }
  PoolDeTarefas(const PoolDeTarefas&) = delete;
  PoolDeTarefas& operator=(const PoolDeTarefas&) = delete;

  /// Queues `tarefa`; any thread may call. A task must not throw. After `encerrar` the task is dropped.
  void enviar(std::function<void()> tarefa);

  /// Drops the queued tasks and waits for the running ones. Not from a task.
  void encerrar();

 private:
  void trabalhar(std::stop_token parar);

  // Protected by mutex_.
  std::mutex mutex_;
  std::condition_variable_any temTarefa_;
  std::deque<std::function<void()>> fila_;
  bool encerrado_ = false;

  std::vector<std::jthread> trabalhadores_;
};

}  // namespace dz
