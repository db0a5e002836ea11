/*
 * Serves scripted HTTP answers on a loopback port chosen by the system. An accepting thread starts
 * one thread per connection, which reads a request, records it, asks the route for the answer,
 * waits if told to and sends it. The request list and the connection threads share one mutex,
 * while the in-flight counters are atomic. Destruction stops the accepting thread first, then the
 * connections.
 */
#include "apoio/servidor_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace dz::teste {

namespace {

std::string minusculas(std::string texto) {
  // The unsigned char parameter keeps std::tolower defined for bytes above 127.
  std::ranges::transform(texto, texto.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return texto;
}

// Reads until `fim` bytes are buffered or the peer closes; false when it closed first.
bool lerAte(int conexao, std::string& buffer, std::size_t fim) {
  char bloco[16384];
  while (buffer.size() < fim) {
    const auto lidos = ::recv(conexao, bloco, sizeof bloco, 0);
    if (lidos <= 0) return false;
    buffer.append(bloco, static_cast<std::size_t>(lidos));
  }
  return true;
}

// Answers false when the peer closes before the headers or the announced body are complete. Bytes
// of the body that arrived along with the headers stay in the buffer and count towards its length.
bool lerPedido(int conexao, PedidoRecebido& pedido) {
  std::string buffer;
  std::size_t fimDosCabecalhos;
  char bloco[16384];
  while ((fimDosCabecalhos = buffer.find("\r\n\r\n")) == std::string::npos) {
    const auto lidos = ::recv(conexao, bloco, sizeof bloco, 0);
    if (lidos <= 0) return false;
    buffer.append(bloco, static_cast<std::size_t>(lidos));
  }
  const std::string cabeca = buffer.substr(0, fimDosCabecalhos);
  std::size_t inicio = 0;
  bool primeira = true;
  // The last line has no "\r\n" of its own, so its end is the end of the text, and the step of 2
  // then moves past the size and ends the loop.
  while (inicio <= cabeca.size()) {
    auto fim = cabeca.find("\r\n", inicio);
    if (fim == std::string::npos) fim = cabeca.size();
    const std::string linha = cabeca.substr(inicio, fim - inicio);
    inicio = fim + 2;
    if (primeira) {
      primeira = false;
      // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the path is the 2 characters from
      // index 5.
      const auto a = linha.find(' ');
      const auto b = linha.find(' ', a + 1);
      pedido.metodo = linha.substr(0, a);
      pedido.caminho = linha.substr(a + 1, b - a - 1);
      continue;
    }
    const auto doisPontos = linha.find(':');
    if (doisPontos == std::string::npos) continue;
    auto valor = linha.substr(doisPontos + 1);
    valor.erase(0, valor.find_first_not_of(' '));
    // A repeated header keeps its last value.
    pedido.cabecalhos[minusculas(linha.substr(0, doisPontos))] = valor;
  }
  // Without a Content-Length the body is taken as empty.
  std::size_t tamanho = 0;
  if (const auto achado = pedido.cabecalhos.find("content-length"); achado != pedido.cabecalhos.end())
    tamanho = std::stoul(achado->second);
  if (!lerAte(conexao, buffer, fimDosCabecalhos + 4 + tamanho)) return false;
  pedido.corpo = buffer.substr(fimDosCabecalhos + 4, tamanho);
  return true;
}

void enviarTudo(int conexao, std::string_view dados) {
  while (!dados.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test process.
    const auto enviados = ::send(conexao, dados.data(), dados.size(), MSG_NOSIGNAL);
    if (enviados <= 0) return;
    dados.remove_prefix(static_cast<std::size_t>(enviados));
  }
}

}  // namespace

ServidorDeTeste::ServidorDeTeste(Rota rota) : rota_(std::move(rota)) {
  escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  // The port in the address is 0, so bind picks a free one and getsockname reads it back.
  if (::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 || ::listen(escuta_, 64) != 0 ||
      ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
    throw std::runtime_error("servidor de teste não abriu");
  porta_ = ntohs(endereco.sin_port);
  // Started last, because the thread uses the listening socket as soon as it runs.
  aceitador_ = std::jthread([this](std::stop_token parar) { aceitar(parar); });
}

ServidorDeTeste::~ServidorDeTeste() {
  // Once the accepting thread is joined, no new connection thread can be added to the list taken
  // below.
  aceitador_.request_stop();
  aceitador_.join();
  std::vector<std::jthread> conexoes;
  {
    // The threads are moved out under the lock but joined without it, since atender needs the same
    // mutex to record its request.
    std::lock_guard trava(mutex_);
    conexoes = std::move(conexoes_);
  }
  conexoes.clear();  // stops and joins each
  ::close(escuta_);
}

std::string ServidorDeTeste::endereco(const std::string& caminho) const {
  return "http://127.0.0.1:" + std::to_string(porta_) + caminho;
}

std::vector<PedidoRecebido> ServidorDeTeste::pedidos() const {
  std::lock_guard trava(mutex_);
  return pedidos_;
}

void ServidorDeTeste::aceitar(std::stop_token parar) {
  while (!parar.stop_requested()) {
    pollfd p{escuta_, POLLIN, 0};
    // The 50 ms limit lets the loop notice a stop request when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int conexao = ::accept(escuta_, nullptr, nullptr);
    if (conexao < 0) continue;
    std::lock_guard trava(mutex_);
    conexoes_.emplace_back([this, conexao](std::stop_token pararConexao) { atender(pararConexao, conexao); });
  }
}

void ServidorDeTeste::atender(std::stop_token parar, int conexao) {
  PedidoRecebido pedido;
  if (!lerPedido(conexao, pedido)) {
    ::close(conexao);
    return;
  }
  const int agora = ++simultaneos_;
  int anterior = maximo_.load();
  // A failed exchange reloads `anterior`, so the loop ends when this thread has stored its count
  // or another has stored one at least as high.
  while (agora > anterior && !maximo_.compare_exchange_weak(anterior, agora)) {
  }
  {
    std::lock_guard trava(mutex_);
    pedidos_.push_back(pedido);
  }
  // Called without the lock, so routes can run at the same time on several threads and must
  // protect what they share.
  const RespostaDeTeste resposta = rota_(pedido);
  if (resposta.espera.count() > 0) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock trava(m);
    // The predicate is always false, so only the delay running out or a stop request ends the
    // wait.
    cv.wait_for(trava, parar, resposta.espera, [] { return false; });
  }
  std::string cabeca = "HTTP/1.1 " + std::to_string(resposta.status) + " X\r\n";
  // The length is that of the whole body even when `cortarApos` cuts it, which is how the client
  // can tell that bytes are missing.
  cabeca += "Content-Length: " + std::to_string(resposta.corpo.size()) + "\r\nConnection: close\r\n";
  for (const auto& [nome, valor] : resposta.cabecalhos) cabeca += nome + ": " + valor + "\r\n";
  cabeca += "\r\n";
  // Counted as done before the last bytes leave, so the client cannot start its next request while this one still
  // counts as in flight.
  --simultaneos_;
  if (!parar.stop_requested()) {
    enviarTudo(conexao, cabeca);
    enviarTudo(conexao,
               std::string_view(resposta.corpo).substr(0, resposta.cortarApos.value_or(resposta.corpo.size())));
  }
  ::shutdown(conexao, SHUT_WR);
  ::close(conexao);
}

}  // namespace dz::teste
