#include "net/cliente_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace dz::net {

namespace {

struct LiberarEasy {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberarLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void iniciarCurl() {
  static std::once_flag feito;
  std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool caractereDeToken(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool nomeDeCabecalhoValido(std::string_view nome) { return metodoValido(nome); }

// Control characters other than tab are not allowed in a field value; bytes from 0x80 up (obs-text) are.
bool valorDeCabecalhoValido(std::string_view valor) {
  return std::ranges::none_of(valor, [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

std::string minusculas(std::string texto) {
  std::ranges::transform(texto, texto.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return texto;
}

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
  long statusAtual = 0;
  bool temLocalizacao = false;
  // Set once the headers of an answer that is not a redirect being followed are complete: from then on a failure
  // is a failure of the body.
  bool cabecalhosCompletos = false;
  const std::atomic<bool>* cancelar = nullptr;
};

size_t aoReceberCabecalho(char* dados, size_t tamanho, size_t n, void* usuario) {
  auto& coleta = *static_cast<Coleta*>(usuario);
  const std::string_view linha(dados, tamanho * n);
  if (linha.starts_with("HTTP/")) {
    // A new answer begins (a redirect's target, or the real answer after 100 Continue): forget the previous one.
    coleta.resposta.cabecalhos.clear();
    coleta.temLocalizacao = false;
    coleta.cabecalhosCompletos = false;
    const auto espaco = linha.find(' ');
    coleta.statusAtual =
        espaco == std::string_view::npos ? 0 : std::atol(std::string(linha.substr(espaco + 1, 3)).c_str());
    return linha.size();
  }
  if (aparar(linha).empty()) {
    const long s = coleta.statusAtual;
    const bool intermediaria = (s >= 100 && s < 200) || (s >= 300 && s < 400 && coleta.temLocalizacao && s != 304);
    if (!intermediaria) coleta.cabecalhosCompletos = true;
    return linha.size();
  }
  const auto doisPontos = linha.find(':');
  if (doisPontos == std::string_view::npos) return linha.size();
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

int aoProgredir(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& coleta = *static_cast<Coleta*>(usuario);
  return coleta.cancelar && coleta.cancelar->load() ? 1 : 0;
}

bool temCabecalho(const Cabecalhos& cabecalhos, std::string_view nome) {
  return std::ranges::any_of(cabecalhos, [&](const auto& c) { return minusculas(c.first) == nome; });
}

}  // namespace

bool metodoValido(std::string_view metodo) {
  return !metodo.empty() && std::ranges::all_of(metodo, [](char c) { return caractereDeToken(c); });
}

ResultadoHttp<Resposta> enviar(const Pedido& pedido) {
  iniciarCurl();
  if (!metodoValido(pedido.metodo))
    return std::unexpected(Falha{TipoDeFalha::envio, "método HTTP inválido: " + pedido.metodo});
  std::unique_ptr<curl_slist, LiberarLista> lista;
  auto acrescentar = [&lista](const std::string& linha) {
    lista.reset(curl_slist_append(lista.release(), linha.c_str()));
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
  if (!temCabecalho(pedido.cabecalhos, "expect")) acrescentar("Expect:");
  if (pedido.corpo && !temCabecalho(pedido.cabecalhos, "content-type")) acrescentar("Content-Type:");

  std::unique_ptr<CURL, LiberarEasy> curl(curl_easy_init());
  if (!curl) return std::unexpected(Falha{TipoDeFalha::envio, "não deu para iniciar o cliente HTTP"});
  CURL* c = curl.get();
  char textoDoErro[CURL_ERROR_SIZE] = {};
  Coleta coleta;
  coleta.cancelar = pedido.cancelar;

  curl_easy_setopt(c, CURLOPT_URL, pedido.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, textoDoErro);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, aoReceberCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &coleta);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoReceberCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &coleta);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgredir);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &coleta);
  if (pedido.tempoLimite) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(pedido.tempoLimite->count()));

  if (pedido.metodo == "GET" && !pedido.corpo) {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (pedido.metodo == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, pedido.metodo.c_str());
    if (pedido.corpo || pedido.metodo == "POST") {
      static const std::string vazio;
      const std::string& corpo = pedido.corpo ? *pedido.corpo : vazio;
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
    }
  }

  const CURLcode codigo = curl_easy_perform(c);
  if (codigo != CURLE_OK) {
    Falha falha{TipoDeFalha::envio, textoDoErro[0] ? textoDoErro : curl_easy_strerror(codigo)};
    if (codigo == CURLE_OPERATION_TIMEDOUT) {
      falha.tipo = TipoDeFalha::tempoEsgotado;
    } else if (codigo == CURLE_ABORTED_BY_CALLBACK) {
      falha.tipo = TipoDeFalha::cancelado;
    } else if (coleta.cabecalhosCompletos) {
      falha.tipo = TipoDeFalha::corpo;
      falha.status = coleta.statusAtual;
    }
    return std::unexpected(std::move(falha));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  coleta.resposta.status = status;
  return std::move(coleta.resposta);
}

ResultadoHttp<Resposta> baixar(const std::string& url) {
  Pedido pedido;
  pedido.url = url;
  return enviar(pedido);
}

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
