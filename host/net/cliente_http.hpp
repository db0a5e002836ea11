#pragma once
// The host's one HTTP client (libcurl), used by file and media transfers, the history download and the page's REST
// service. Every transfer of the process runs on one I/O thread (libcurl's multi interface), so a stalled transfer
// holds no thread of its own and delays no other. Any thread may call.
//
// Defaults follow what the callers were promised: no time-out unless one is given, no headers of the client's own
// (no Accept, no Content-Type, no Expect), redirects followed (up to 10, http and https only), the system's CA store.
// Only http and https addresses are accepted, so a page-supplied address cannot read local files.
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dz::net {

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

struct Pedido {
  std::string metodo = "GET";
  std::string url;
  Cabecalhos cabecalhos;
  std::optional<std::string> corpo;
  /// None: wait as long as the server takes.
  std::optional<std::chrono::milliseconds> tempoLimite;
  /// Set from any thread to abandon the request; it then fails as `cancelado` within a fifth of a second (sooner
  /// after `acordarTransferencias`). Must outlive the request.
  const std::atomic<bool>* cancelar = nullptr;
};

struct Resposta {
  long status = 0;
  /// The final answer's headers (after redirects), names in lower case, in the order received.
  Cabecalhos cabecalhos;
  std::string corpo;
};

enum class TipoDeFalha {
  /// The request never got an answer: bad address, refused or reset connection, TLS failure, invalid method/header.
  envio,
  /// The answer's status line and headers arrived, the body did not (connection cut mid-body).
  corpo,
  tempoEsgotado,
  cancelado,
};

struct Falha {
  TipoDeFalha tipo;
  /// libcurl's own description.
  std::string texto;
  /// The status of the answer whose body failed; 0 when no answer came.
  long status = 0;
};

template <class T>
using ResultadoHttp = std::expected<T, Falha>;

using AoConcluir = std::function<void(ResultadoHttp<Resposta>)>;

/// Starts one request and returns at once. `aoConcluir` runs once with the whole answer (any HTTP status is an
/// answer, not a failure), on the I/O thread or, for a request refused before it started, on the calling thread.
/// It must not block.
void enviarSemEsperar(Pedido pedido, AoConcluir aoConcluir);

/// `enviarSemEsperar`, waiting for the answer: for the task pool, never for the main loop.
ResultadoHttp<Resposta> enviar(Pedido pedido);

/// Makes the I/O thread look at the requests' cancel flags now.
void acordarTransferencias();

/// For the process's exit: every transfer in flight ends as `cancelado` and so does every later one, at once; the
/// I/O thread is joined. Any thread but the I/O thread may call.
void encerrarTransferencias();

/// A plain GET of `url` into memory.
ResultadoHttp<Resposta> baixar(const std::string& url);

/// A plain GET of `url` that returns at once: the answer goes to `depois` through `emSegundoPlano` (the task pool),
/// so no thread waits for the network and what is done with the body does not hold up the I/O thread.
void baixarEDepois(const std::string& url, std::function<void(std::function<void()>)> emSegundoPlano,
                   std::function<void(ResultadoHttp<Resposta>)> depois);

/// True when `metodo` is a valid HTTP method name (a non-empty token).
bool metodoValido(std::string_view metodo);

/// The standard reason phrase of a status ("Not Found" for 404); empty for codes without one.
std::string_view frasePadrao(long status);

}  // namespace dz::net
