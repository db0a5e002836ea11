/*
 * Runs queued tasks on a fixed set of threads: enviar adds to the queue and wakes one worker,
 * which takes the oldest task.
 */
#include "base/pool_de_tarefas.hpp"

namespace dz {

PoolDeTarefas::PoolDeTarefas(unsigned trabalhadores) {
  for (unsigned i = 0; i < trabalhadores; ++i)
    trabalhadores_.emplace_back([this](std::stop_token parar) { trabalhar(parar); });
}

void PoolDeTarefas::encerrar() {
  std::deque<std::function<void()>> descartadas;
  {
    std::lock_guard trava(mutex_);
    encerrado_ = true;
    // After a stop request the workers' wait still succeeds while tasks are queued, so the queue
    // has to be emptied first.
    descartadas.swap(fila_);
  }
  for (auto& t : trabalhadores_) t.request_stop();
  temTarefa_.notify_all();
  trabalhadores_.clear();
}

void PoolDeTarefas::enviar(std::function<void()> tarefa) {
  {
    std::lock_guard trava(mutex_);
    if (encerrado_) return;
    fila_.push_back(std::move(tarefa));
  }
  temTarefa_.notify_one();
}

void PoolDeTarefas::trabalhar(std::stop_token parar) {
  for (;;) {
    // Declared inside the loop so that a finished task's captures are freed before the next wait.
    std::function<void()> tarefa;
    {
      std::unique_lock trava(mutex_);
      if (!temTarefa_.wait(trava, parar, [this] { return !fila_.empty(); })) return;
      tarefa = std::move(fila_.front());
      fila_.pop_front();
    }
    tarefa();
  }
}

}  // namespace dz
