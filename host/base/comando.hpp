#pragma once
// A bridge command as data: its name, the arguments the bridge checks before any command code runs, its mode and
// its handler.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/estado.hpp"
#include "base/plataforma.hpp"
#include "base/resultado.hpp"

namespace dz {

struct Contexto {
  Estado& estado;
  Plataforma& plataforma;
  /// Queues blocking work (files, CPU) on the task pool; set by the dispatcher. For commands that start their own
  /// work: their network part waits on no thread, and what they do with the answer must not block the main loop or
  /// the HTTP client's I/O thread.
  std::function<void(std::function<void()>)> emSegundoPlano;
};

/// One call as it reached the bridge. `args` is the checked argument object; raw-body commands get `corpo` and the
/// request headers (names in lower case) instead.
struct Chamada {
  Json args = Json::object();
  std::string corpo;
  std::map<std::string, std::string> cabecalhos;
};

/// How the bridge checks one argument. `valor` is null when the key is absent.
struct TipoDeArgumento {
  const char* descricao;
  bool (*aceita)(const Json* valor);
};

struct Argumento {
  std::string_view nome;
  TipoDeArgumento tipo;
};

enum class Modo { sincrono, assincrono };

using Manipulador = std::function<Resultado<Json>(Contexto&, const Chamada&)>;
/// A handler that writes the JSON text of its answer itself, for answers too large to build as a tree first.
using ManipuladorEmTexto = std::function<Resultado<std::string>(Contexto&, const Chamada&)>;
/// A handler that only starts its work, on the main loop, and answers later through `concluir`, once, from any
/// thread: for network requests, which wait without holding a thread.
using Concluir = std::function<void(Resultado<Json>)>;
using ManipuladorComRetorno = std::function<void(Contexto&, const Chamada&, Concluir concluir)>;

struct Comando {
  std::string_view nome;
  std::vector<Argumento> argumentos;
  Modo modo = Modo::sincrono;
  Manipulador executar;
  bool corpoBruto = false;
  ManipuladorEmTexto executarEmTexto;  // used instead of `executar` when set
  ManipuladorComRetorno iniciar;       // used instead of `executar` when set; the mode is then ignored
};

namespace tipos {
extern const TipoDeArgumento texto;
extern const TipoDeArgumento textoOuNulo;
extern const TipoDeArgumento inteiro;
extern const TipoDeArgumento inteiroOuNulo;
extern const TipoDeArgumento booleano;
extern const TipoDeArgumento objeto;
extern const TipoDeArgumento lista;
extern const TipoDeArgumento listaDeTextos;
extern const TipoDeArgumento objetoDeTextos;
extern const TipoDeArgumento qualquer;
}  // namespace tipos

/// True when `valor` is a JSON integer that fits a signed 64-bit value.
bool cabeEmInt64(const Json& valor);

}  // namespace dz
