/*
 * Carries the page's REST requests to the HTTP client and lets the page abort them by id.
 * servicoHttp copies the call's arguments into a Pedido, registers a cancel flag when an id was
 * given, and returns; the completion later unregisters that flag and turns the answer or failure
 * into the service's result. servicoHttpAbortar reaches the same flag through one process-wide
 * registry guarded by a mutex. As an abort may come before its request, the registry also keeps
 * early aborts for registrar to pick up.
 */
#include "net/servico_http.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "net/cliente_http.hpp"

namespace dz::net {

namespace {

using Relogio = std::chrono::steady_clock;

// Requests in flight by the page's id, and aborts that arrived before their request started.
class RegistroDePedidos {
 public:
  // Consumes an early abort: the flag then starts out true, so the client ends the request as
  // cancelado. Registering an id that is still in flight replaces its map entry, while the older
  // request keeps its own flag.
  std::shared_ptr<std::atomic<bool>> registrar(const std::string& id) {
    std::lock_guard trava(mutex_);
    auto sinal = std::make_shared<std::atomic<bool>>(false);
    if (const auto antecipado = abortados_.find(id); antecipado != abortados_.end()) {
      sinal->store(true);
      abortados_.erase(antecipado);
    }
    emCurso_[id] = sinal;
    return sinal;
  }

  void concluir(const std::string& id, const std::shared_ptr<std::atomic<bool>>& sinal) {
    std::lock_guard trava(mutex_);
    // The pointer is compared because a newer request may have taken the same id; the older one's
    // end must leave that entry abortable.
    if (const auto achado = emCurso_.find(id); achado != emCurso_.end() && achado->second == sinal)
      emCurso_.erase(achado);
  }

  void abortar(const std::string& id) {
    std::lock_guard trava(mutex_);
    if (const auto achado = emCurso_.find(id); achado != emCurso_.end()) {
      achado->second->store(true);
      return;
    }
    const auto agora = Relogio::now();
    // Expired entries are swept only when another early abort is stored, which keeps ids whose
    // request never comes from piling up.
    std::erase_if(abortados_, [&](const auto& item) { return agora - item.second > std::chrono::minutes(1); });
    abortados_[id] = agora;
  }

 private:
  // Protected by mutex_.
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>> emCurso_;
  std::map<std::string, Relogio::time_point> abortados_;
};

RegistroDePedidos& registro() {
  static RegistroDePedidos unico;
  return unico;
}

// Absent, null and 0 pass; -1 does not. The range check comes before get, so the conversion only
// sees values that fit.
const TipoDeArgumento tempoOuNulo{"um número inteiro não negativo ou null", [](const Json* v) {
                                    return !v || v->is_null() || (cabeEmInt64(*v) && v->get<std::int64_t>() >= 0);
                                  }};

Json comoObjeto(const Cabecalhos& cabecalhos) {
  // Repeated headers are joined as fetch's Headers would show them.
  Json objeto = Json::object();
  // The client delivers names in lower case, so repeats meet under one key: "x-a: 1" and "x-a: 2"
  // become "x-a": "1, 2", in the order received.
  for (const auto& [nome, valor] : cabecalhos) {
    if (objeto.contains(nome))
      objeto[nome] = objeto[nome].get<std::string>() + ", " + valor;
    else
      objeto[nome] = valor;
  }
  return objeto;
}

}  // namespace

std::vector<Argumento> argumentosDoHttp() {
  using namespace tipos;
  return {{"method", texto},     {"url", texto},           {"headers", objetoDeTextos},
          {"body", textoOuNulo}, {"timeout", tempoOuNulo}, {"id", textoOuNulo}};
}

std::vector<Argumento> argumentosDoAbortar() { return {{"id", tipos::texto}}; }

void servicoHttp(Contexto&, const Chamada& chamada, Concluir concluir) {
  const Json& args = chamada.args;
  Pedido pedido;
  pedido.metodo = args.at("method").get<std::string>();
  pedido.url = args.at("url").get<std::string>();
  for (const auto& [nome, valor] : args.at("headers").items()) pedido.cabecalhos.emplace_back(nome, valor);
  if (const auto corpo = args.find("body"); corpo != args.end() && corpo->is_string())
    pedido.corpo = corpo->get<std::string>();
  if (const auto tempo = args.find("timeout"); tempo != args.end() && !tempo->is_null())
    pedido.tempoLimite = std::chrono::milliseconds(tempo->get<std::int64_t>());

  std::string id;
  std::shared_ptr<std::atomic<bool>> sinal;
  if (const auto achado = args.find("id"); achado != args.end() && achado->is_string()) {
    id = achado->get<std::string>();
    // Registration must precede the send, since a refused request completes on this thread before
    // enviarSemEsperar returns.
    sinal = registro().registrar(id);
    pedido.cancelar = sinal.get();
  }
  // The flag lives in the completion, which the transfer keeps until its very end.
  enviarSemEsperar(std::move(pedido),
                   [id = std::move(id), sinal, concluir = std::move(concluir)](ResultadoHttp<Resposta> resposta) {
                     if (sinal) registro().concluir(id, sinal);
                     if (!resposta) {
                       switch (resposta.error().tipo) {
                         case TipoDeFalha::tempoEsgotado:
                           return concluir(falha(textoTempoEsgotado));
                         case TipoDeFalha::cancelado:
                           return concluir(falha(textoCancelado));
                         // Covers both envio and corpo, so an answer cut off in mid-body is also
                         // reported as a connection failure, without its status.
                         default:
                           return concluir(falha(prefixoSemConexao + resposta.error().texto));
                       }
                     }
                     concluir(Json{{"status", resposta->status},
                                   {"headers", comoObjeto(resposta->cabecalhos)},
                                   {"body", std::move(resposta->corpo)}});
                   });
}

Comando comandoHttp() { return {.nome = "shell/http", .argumentos = argumentosDoHttp(), .iniciar = servicoHttp}; }

Resultado<Json> servicoHttpAbortar(Contexto&, const Chamada& chamada) {
  registro().abortar(chamada.args.at("id").get<std::string>());
  // Comes after the flag is set, so the I/O thread sees it at once instead of at its next periodic
  // look.
  acordarTransferencias();
  return nullptr;
}

}  // namespace dz::net
