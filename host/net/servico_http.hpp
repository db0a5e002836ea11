#pragma once
// The page's REST requests, carried by the host ("shell/http") so the web view's own network stack stays out of
// them, and their abort ("shell/http_abortar").
#include "base/comando.hpp"

namespace dz::net {

inline constexpr const char* textoTempoEsgotado = "Tempo esgotado";
inline constexpr const char* textoCancelado = "Pedido cancelado";
inline constexpr const char* prefixoSemConexao = "Falha de conexão: ";

/// shell/http {method, url, headers, body, timeout, id}: answers {status, headers, body} for every HTTP status.
/// Starts the request and returns; `concluir` gets the answer on the HTTP client's I/O thread, so no thread waits
/// for the server. Fails with "Tempo esgotado" when `timeout` (ms) ran out, "Pedido cancelado" when aborted by `id`
/// or at exit, and "Falha de conexão: " + libcurl's text when no answer came.
void servicoHttp(Contexto& contexto, const Chamada& chamada, Concluir concluir);

/// The "shell/http" entry of the service table.
Comando comandoHttp();

/// shell/http_abortar {id}: abandons the request in flight under `id`. An id not seen yet is remembered for a
/// minute, since the abort can overtake its request on the way to the pool. Answers null.
Resultado<Json> servicoHttpAbortar(Contexto& contexto, const Chamada& chamada);

/// The argument lists of both services, for the service table.
std::vector<Argumento> argumentosDoHttp();
std::vector<Argumento> argumentosDoAbortar();

}  // namespace dz::net
