#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for transfer tests: one thread per connection, one request per connection,
// answers scripted by the test (status, headers, body, a delay, a cut mid-body). It counts the requests in flight so
// a test can see how many transfers a command ran at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dz::teste {

struct PedidoRecebido {
  std::string metodo;
  std::string caminho;
  /// Names in lower case.
  std::map<std::string, std::string> cabecalhos;
  std::string corpo;
};

struct RespostaDeTeste {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  std::string corpo;
  /// Waited before anything is sent.
  std::chrono::milliseconds espera{0};
  /// Announces the whole body's length but closes the connection after this many bytes of it.
  std::optional<std::size_t> cortarApos;
};

class ServidorDeTeste {
 public:
  using Rota = std::function<RespostaDeTeste(const PedidoRecebido&)>;

  explicit ServidorDeTeste(Rota rota);
  ~ServidorDeTeste();
  ServidorDeTeste(const ServidorDeTeste&) = delete;
  ServidorDeTeste& operator=(const ServidorDeTeste&) = delete;

  unsigned porta() const { return porta_; }
  /// "http://127.0.0.1:<porta>" followed by `caminho`.
  std::string endereco(const std::string& caminho) const;
  std::vector<PedidoRecebido> pedidos() const;
  /// The most requests that were being answered at the same time.
  int maximoSimultaneo() const { return maximo_.load(); }

 private:
  void aceitar(std::stop_token parar);
  void atender(std::stop_token parar, int conexao);

  Rota rota_;
  int escuta_ = -1;
  unsigned porta_ = 0;
  std::atomic<int> simultaneos_{0};
  std::atomic<int> maximo_{0};

  // Protected by mutex_.
  mutable std::mutex mutex_;
  std::vector<PedidoRecebido> pedidos_;
  std::vector<std::jthread> conexoes_;

  std::jthread aceitador_;
};

}  // namespace dz::teste
