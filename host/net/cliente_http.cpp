/*
 * Runs HTTP transfers through libcurl on one I/O thread. A request is checked and turned into a
 * Transferencia on the caller's thread, queued in Motor, driven by its loop, and handed back
 * through its callback as a response or a Falha. Callbacks of queued transfers run on that I/O
 * thread, so they must be quick and must not wait for another transfer. Requests refused before
 * queueing, or made after the shutdown, are answered on the caller's thread instead. The queue and
 * the shutdown flag are shared between threads under Motor's mutex.
 */
#include "net/cliente_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dz::net {

namespace {

struct LiberarEasy {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberarLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// motor() calls this each time; the flag lets only the first call through to curl_global_init.
void iniciarCurl() {
  static std::once_flag feito;
  std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Takes unsigned char because isalnum is undefined for negative values, which a plain char from
// 0x80 up can have.
bool caractereDeToken(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Header names and methods share the token grammar, so an empty name or one with a space, a colon
// or a line break is refused.
bool nomeDeCabecalhoValido(std::string_view nome) { return metodoValido(nome); }

// Control characters other than tab are not allowed in a field value; bytes from 0x80 up (obs-text) are.
bool valorDeCabecalhoValido(std::string_view valor) {
  // CR and LF are among the refused characters, so a value cannot begin a header line of its own.
  return std::ranges::none_of(valor, [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

std::string minusculas(std::string texto) {
  std::ranges::transform(texto, texto.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return texto;
}

// The result points into the caller's text and is valid only as long as that text. Line ends are
// dropped at the back only, where libcurl's header lines carry them.
std::string_view aparar(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() &&
         (texto.back() == ' ' || texto.back() == '\t' || texto.back() == '\r' || texto.back() == '\n'))
    texto.remove_suffix(1);
  return texto;
}

// What the callbacks collect during one transfer.
struct Coleta {
  Resposta resposta;
  // Read from the latest status line, so the status is known even when the transfer later fails in
  // the body.
  long statusAtual = 0;
  bool temLocalizacao = false;
  // Set once the headers of an answer that is not a redirect being followed are complete: from then on a failure
  // is a failure of the body.
  bool cabecalhosCompletos = false;
  // Null when the request cannot be cancelled. Otherwise the flag belongs to the caller and must
  // outlive the transfer, since the I/O thread keeps reading it.
  const std::atomic<bool>* cancelar = nullptr;
};

// libcurl calls this once per header line, the status line and the closing blank line included.
// Answering fewer bytes than were given would abort the transfer, so ignored lines also report
// their full length.
size_t aoReceberCabecalho(char* dados, size_t tamanho, size_t n, void* usuario) {
  auto& coleta = *static_cast<Coleta*>(usuario);
  const std::string_view linha(dados, tamanho * n);
  if (linha.starts_with("HTTP/")) {
    // A new answer begins (a redirect's target, or the real answer after 100 Continue): forget the previous one.
    coleta.resposta.cabecalhos.clear();
    coleta.temLocalizacao = false;
    coleta.cabecalhosCompletos = false;
    const auto espaco = linha.find(' ');
    // In "HTTP/1.1 404 Not Found" the first space is at 8 and the three characters after it give
    // 404; a line without a space gives 0.
    coleta.statusAtual =
        espaco == std::string_view::npos ? 0 : std::atol(std::string(linha.substr(espaco + 1, 3)).c_str());
    return linha.size();
  }
  if (aparar(linha).empty()) {
    const long s = coleta.statusAtual;
    // A 302 with a Location header is a step on the way, while a 302 without one, or a 304, is the
    // final answer.
    const bool intermediaria = (s >= 100 && s < 200) || (s >= 300 && s < 400 && coleta.temLocalizacao && s != 304);
    if (!intermediaria) coleta.cabecalhosCompletos = true;
    return linha.size();
  }
  const auto doisPontos = linha.find(':');
  if (doisPontos == std::string_view::npos) return linha.size();
  // Splits at the first colon only, so "Host: a:80" gives "host" and "a:80". Names are stored in
  // lower case, and a repeated header keeps one entry per line.
  auto nome = minusculas(std::string(aparar(linha.substr(0, doisPontos))));
  if (nome == "location") coleta.temLocalizacao = true;
  coleta.resposta.cabecalhos.emplace_back(std::move(nome), std::string(aparar(linha.substr(doisPontos + 1))));
  return linha.size();
}

size_t aoReceberCorpo(char* dados, size_t tamanho, size_t n, void* usuario) {
  auto& coleta = *static_cast<Coleta*>(usuario);
  coleta.resposta.corpo.append(dados, tamanho * n);
  return tamanho * n;
}

// A non-zero answer makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which resultado reports as
// cancelado.
int aoProgredir(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& coleta = *static_cast<Coleta*>(usuario);
  return coleta.cancelar && coleta.cancelar->load() ? 1 : 0;
}

// `nome` must be given in lower case; only the stored names are folded.
bool temCabecalho(const Cabecalhos& cabecalhos, std::string_view nome) {
  return std::ranges::any_of(cabecalhos, [&](const auto& c) { return minusculas(c.first) == nome; });
}

}  // namespace

bool metodoValido(std::string_view metodo) {
  return !metodo.empty() && std::ranges::all_of(metodo, [](char c) { return caractereDeToken(c); });
}

namespace {

// One request's libcurl handle and everything its options and callbacks point into; it stays put while libcurl works.
struct Transferencia {
  std::unique_ptr<CURL, LiberarEasy> curl;
  std::unique_ptr<curl_slist, LiberarLista> lista;
  // libcurl does not copy the bytes given through CURLOPT_POSTFIELDS, so this text must stay
  // unchanged and unmoved until the transfer ends.
  std::string corpo;
  // Starts empty so that resultado can tell whether libcurl wrote a message of its own.
  char textoDoErro[CURL_ERROR_SIZE] = {};
  Coleta coleta;
  // Filled in by enviarSemEsperar once preparar has succeeded, before the transfer is queued.
  AoConcluir aoConcluir;
};

// Checks the request and sets up its handle without starting any traffic; a refusal comes back as
// an `envio` failure. The request is taken by value so its body can be moved instead of copied.
ResultadoHttp<std::unique_ptr<Transferencia>> preparar(Pedido pedido) {
  if (!metodoValido(pedido.metodo))
    return std::unexpected(Falha{TipoDeFalha::envio, "método HTTP inválido: " + pedido.metodo});
  auto t = std::make_unique<Transferencia>();
  auto acrescentar = [&t](const std::string& linha) {
    // curl_slist_append answers the head of the list, which is new for the first line, so
    // ownership is let go for the call and taken back from its result.
    t->lista.reset(curl_slist_append(t->lista.release(), linha.c_str()));
  };
  for (const auto& [nome, valor] : pedido.cabecalhos) {
    if (!nomeDeCabecalhoValido(nome) || !valorDeCabecalhoValido(valor))
      return std::unexpected(Falha{TipoDeFalha::envio, "cabeçalho HTTP inválido: " + nome});
    // "Nome:" (also with only blanks after it) would tell libcurl to drop the header; "Nome;" sends it empty, which
    // is what a blank value reads as once the blanks around it are dropped.
    acrescentar(aparar(valor).empty() ? nome + ";" : nome + ": " + valor);
  }
  // libcurl's own defaults are switched off unless the caller set them.
  if (!temCabecalho(pedido.cabecalhos, "accept")) acrescentar("Accept:");
  // Without this libcurl may ask for "100 Continue" before a larger body and wait for the reply.
  if (!temCabecalho(pedido.cabecalhos, "expect")) acrescentar("Expect:");
  // CURLOPT_POSTFIELDS would otherwise label the body application/x-www-form-urlencoded.
  if (pedido.corpo && !temCabecalho(pedido.cabecalhos, "content-type")) acrescentar("Content-Type:");

  t->curl.reset(curl_easy_init());
  if (!t->curl) return std::unexpected(Falha{TipoDeFalha::envio, "não deu para iniciar o cliente HTTP"});
  CURL* c = t->curl.get();
  t->coleta.cancelar = pedido.cancelar;

  curl_easy_setopt(c, CURLOPT_URL, pedido.url.c_str());  // libcurl keeps its own copy of every text option
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirect targets are limited separately from the first address, so a redirect to another
  // scheme fails.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  // An eleventh redirect fails the transfer. It counts as `envio`, not `corpo`, because the
  // headers of a redirect with a Location do not set cabecalhosCompletos.
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for timeouts, which do not work reliably in a process with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t->textoDoErro);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, t->lista.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, aoReceberCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t->coleta);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoReceberCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t->coleta);
  // Progress calls are off by default; without this aoProgredir would not run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgredir);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t->coleta);
  // The limit covers the whole transfer, redirects and body included. When unset, libcurl's
  // default of no overall limit stands.
  if (pedido.tempoLimite) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(pedido.tempoLimite->count()));

  // A GET that carries a body goes to the last branch, because CURLOPT_HTTPGET would send none.
  if (pedido.metodo == "GET" && !pedido.corpo) {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (pedido.metodo == "HEAD") {
    // Tells libcurl to expect no body in the answer. Setting only the method word to HEAD would
    // leave it waiting for one.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, pedido.metodo.c_str());
    if (pedido.corpo || pedido.metodo == "POST") {
      // A POST without a body still sends an empty one. The pointer given below must come from
      // t->corpo after this move, not from the request, which is gone when this function returns.
      t->corpo = pedido.corpo ? std::move(*pedido.corpo) : std::string();
      // The explicit size lets a body containing zero bytes go out whole; otherwise libcurl would
      // measure it as a C string.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->corpo.size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, t->corpo.data());
    }
  }
  return t;
}

// Any HTTP status counts as success here, 404 included; only a transfer that broke off becomes a
// Falha. Timeout and cancel are tested before the body case, so they keep their own type even when
// the headers had already arrived.
ResultadoHttp<Resposta> resultado(Transferencia& t, CURLcode codigo) {
  if (codigo != CURLE_OK) {
    Falha falha{TipoDeFalha::envio, t.textoDoErro[0] ? t.textoDoErro : curl_easy_strerror(codigo)};
    if (codigo == CURLE_OPERATION_TIMEDOUT) {
      falha.tipo = TipoDeFalha::tempoEsgotado;
    } else if (codigo == CURLE_ABORTED_BY_CALLBACK) {
      falha.tipo = TipoDeFalha::cancelado;
    } else if (t.coleta.cabecalhosCompletos) {
      falha.tipo = TipoDeFalha::corpo;
      falha.status = t.coleta.statusAtual;
    }
    return std::unexpected(std::move(falha));
  }
  long status = 0;
  // After redirects this is the status of the last answer.
  curl_easy_getinfo(t.curl.get(), CURLINFO_RESPONSE_CODE, &status);
  t.coleta.resposta.status = status;
  return std::move(t.coleta.resposta);
}

Falha falhaCancelado() { return Falha{TipoDeFalha::cancelado, "transferência cancelada"}; }

// Every transfer of the process runs on one thread through libcurl's multi interface, so a stalled one holds no
// thread and delays no other. The thread starts with the first transfer and stops at `encerrar`.
class Motor {
 public:
  // Destroying a thread that is still joinable would end the process, so the join in `encerrar`
  // must come first.
  ~Motor() { encerrar(); }

  // Queues the transfer, or answers it as cancelled once `encerrar` has begun. The multi handle is
  // created before the thread that uses it.
  void iniciar(std::unique_ptr<Transferencia> t) {
    {
      std::lock_guard trava(mutex_);
      if (!encerrado_) {
        if (!fio_.joinable()) {
          multi_ = curl_multi_init();
          fio_ = std::thread([this] { trabalhar(); });
        }
        novas_.push_back(std::move(t));
        // Cuts the loop's wait short, so a new transfer need not sit out up to 200 ms.
        curl_multi_wakeup(multi_);
        return;
      }
    }
    // Called after the lock is released, because the callback may start another transfer and that
    // takes mutex_ again.
    t->aoConcluir(std::unexpected(falhaCancelado()));
  }

  void acordar() {
    std::lock_guard trava(mutex_);
    if (multi_) curl_multi_wakeup(multi_);
  }

  // The first call does the work and later ones return at once. It must not be called from a
  // transfer's callback, since the I/O thread would then try to join itself.
  void encerrar() {
    {
      std::lock_guard trava(mutex_);
      if (encerrado_) return;
      encerrado_ = true;
      if (multi_) curl_multi_wakeup(multi_);
    }
    // The lock is already released here; the loop needs it to see encerrado_ and finish.
    if (fio_.joinable()) fio_.join();
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }

 private:
  // The handle must leave the multi handle before it is cleaned up, which happens when `t` is
  // destroyed on return. The callback runs without mutex_ held, but the other transfers make no
  // progress until it returns.
  void concluir(std::unique_ptr<Transferencia> t, ResultadoHttp<Resposta> r) {
    curl_multi_remove_handle(multi_, t->curl.get());
    t->aoConcluir(std::move(r));
  }

  // Each round takes in new transfers, answers cancelled ones, lets libcurl work, answers finished
  // ones and then waits. The map is local to this thread and needs no lock; it is keyed by handle
  // because that is how libcurl names a finished transfer.
  void trabalhar() {
    std::map<CURL*, std::unique_ptr<Transferencia>> ativas;
    for (;;) {
      std::vector<std::unique_ptr<Transferencia>> novas;
      bool fim;
      {
        std::lock_guard trava(mutex_);
        // Queue and flag are read under one lock. Since `iniciar` queues nothing once encerrado_
        // is set, the round that sees `fim` holds all the remaining transfers and answers them
        // before returning.
        novas.swap(novas_);
        fim = encerrado_;
      }
      for (auto& t : novas) {
        CURL* c = t->curl.get();
        // Added even when `fim` is set, so that concluir can remove every transfer the same way.
        curl_multi_add_handle(multi_, c);
        ativas.emplace(c, std::move(t));
      }
      // A cancel takes effect here rather than at libcurl's next progress call, which may be a second away.
      for (auto it = ativas.begin(); it != ativas.end();) {
        const auto* cancelar = it->second->coleta.cancelar;
        if (fim || (cancelar && cancelar->load())) {
          concluir(std::move(it->second), std::unexpected(falhaCancelado()));
          it = ativas.erase(it);
        } else {
          ++it;
        }
      }
      if (fim) return;
      int rodando = 0;
      curl_multi_perform(multi_, &rodando);
      int restantes = 0;
      while (CURLMsg* mensagem = curl_multi_info_read(multi_, &restantes)) {
        if (mensagem->msg != CURLMSG_DONE) continue;
        const auto achada = ativas.find(mensagem->easy_handle);
        if (achada == ativas.end()) continue;
        auto t = std::move(achada->second);
        ativas.erase(achada);
        // The result must be read before concluir, because the message does not survive the
        // removal of its handle.
        auto r = resultado(*t, mensagem->data.result);
        concluir(std::move(t), std::move(r));
      }
      // Waits for network activity or a wake-up. The 200 ms cap means a cancel flag set without a
      // wake-up is still noticed.
      curl_multi_poll(multi_, nullptr, 0, 200, nullptr);
    }
  }

  // Protected by mutex_, but for multi_, which only the I/O thread uses between its start and `encerrar`'s join
  // (curl_multi_wakeup may be called from any thread).
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transferencia>> novas_;
  bool encerrado_ = false;
  CURLM* multi_ = nullptr;
  std::thread fio_;
};

Motor& motor() {
  iniciarCurl();
  static Motor unico;
  return unico;
}

}  // namespace

// `aoConcluir` may run before this function returns: at once for a refused request, or on the I/O
// thread for a very quick transfer.
void enviarSemEsperar(Pedido pedido, AoConcluir aoConcluir) {
  auto preparada = preparar(std::move(pedido));
  if (!preparada) return aoConcluir(std::unexpected(std::move(preparada.error())));
  (*preparada)->aoConcluir = std::move(aoConcluir);
  motor().iniciar(std::move(*preparada));
}

// Blocks until the callback has filled the promise, which is why capturing it by reference works.
// Calling this from a transfer's callback would wait forever, as the I/O thread would be waiting
// for itself.
ResultadoHttp<Resposta> enviar(Pedido pedido) {
  std::promise<ResultadoHttp<Resposta>> promessa;
  auto futuro = promessa.get_future();
  enviarSemEsperar(std::move(pedido), [&promessa](ResultadoHttp<Resposta> r) { promessa.set_value(std::move(r)); });
  return futuro.get();
}

// Meant for use after setting a cancel flag, so that the loop reads the flag without waiting for
// its next round.
void acordarTransferencias() { motor().acordar(); }

// Final for the process: transfers requested afterwards are answered as cancelled.
void encerrarTransferencias() { motor().encerrar(); }

ResultadoHttp<Resposta> baixar(const std::string& url) {
  Pedido pedido;
  pedido.url = url;
  return enviar(pedido);
}

// The I/O thread only passes the response on; `depois` runs wherever `emSegundoPlano` puts it, so
// slow work there need not hold up other transfers.
void baixarEDepois(const std::string& url, std::function<void(std::function<void()>)> emSegundoPlano,
                   std::function<void(ResultadoHttp<Resposta>)> depois) {
  Pedido pedido;
  pedido.url = url;
  enviarSemEsperar(std::move(pedido), [emSegundoPlano = std::move(emSegundoPlano),
                                       depois = std::move(depois)](ResultadoHttp<Resposta> resposta) mutable {
    emSegundoPlano(
        [depois = std::move(depois), resposta = std::move(resposta)]() mutable { depois(std::move(resposta)); });
  });
}

// Looks the phrase up by number because aoReceberCabecalho keeps only the status code of the
// status line. The views point at literals and stay valid for the whole run; an unlisted code such
// as 299 gives an empty text.
std::string_view frasePadrao(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

}  // namespace dz::net
