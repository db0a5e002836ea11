#pragma once
// The host's one HTTP client (libcurl), used by file and media transfers, the history download and the page's REST
// service. Every call blocks its thread until the answer is read whole, so it runs on the task pool, never on the
// main loop. Any thread may call; calls share nothing.
//
// Defaults follow what the callers were promised: no time-out unless one is given, no headers of the client's own
// (no Accept, no Content-Type, no Expect), redirects followed (up to 10, http and https only), the system's CA store.
// Only http and https addresses are accepted, so a page-supplied address cannot read local files.
#include <atomic>
#include <chrono>
#include <expected>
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
  /// Set from any thread to abandon the request; it then fails as `cancelado` within about a second.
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

/// Sends one request and reads the whole answer into memory. Any HTTP status is an answer, not a failure.
ResultadoHttp<Resposta> enviar(const Pedido& pedido);

/// A plain GET of `url` into memory.
ResultadoHttp<Resposta> baixar(const std::string& url);

/// True when `metodo` is a valid HTTP method name (a non-empty token).
bool metodoValido(std::string_view metodo);

/// The standard reason phrase of a status ("Not Found" for 404); empty for codes without one.
std::string_view frasePadrao(long status);

}  // namespace dz::net
