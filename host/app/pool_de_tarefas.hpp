#pragma once
// A fixed set of worker threads for the async commands' blocking work (files, network).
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
  /// Waits for the tasks already running and drops the ones still queued.
  ~PoolDeTarefas();
  PoolDeTarefas(const PoolDeTarefas&) = delete;
  PoolDeTarefas& operator=(const PoolDeTarefas&) = delete;

  /// Queues `tarefa`; any thread may call. A task must not throw.
  void enviar(std::function<void()> tarefa);

 private:
  void trabalhar(std::stop_token parar);

  // Protected by mutex_.
  std::mutex mutex_;
  std::condition_variable_any temTarefa_;
  std::deque<std::function<void()>> fila_;

  std::vector<std::jthread> trabalhadores_;
};

}  // namespace dz
