/*
 * Runs a program as a child with its stdout on a pipe, and sends single HTTP requests to
 * 127.0.0.1. The constructor leaves the pipe's read end and the pid for the other methods, and the
 * exit status, once collected, is kept so that later waits and the destructor neither wait nor
 * signal again.
 */
#include "apoio/processo.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

namespace dz::teste {

Processo::Processo(const std::string& programa, const std::vector<std::string>& argumentos,
                   const std::map<std::string, std::string>& ambiente) {
  int canos[2];
  if (pipe(canos) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(canos[1], STDOUT_FILENO);
    close(canos[0]);
    close(canos[1]);
    // The changes are made in the child, after the fork, so the test process keeps its own
    // environment.
    for (const auto& [nome, valor] : ambiente) {
      if (valor.empty())
        unsetenv(nome.c_str());
      else
        setenv(nome.c_str(), valor.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(programa.c_str())};
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(programa.c_str(), argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and stdio buffers inherited from
    // the test process.
    _exit(127);
  }
  // While the parent held a write end, reading would not reach end of file after the child exits.
  close(canos[1]);
  saida_ = canos[0];
}

Processo::~Processo() {
  if (status_ < 0 && pid_ > 0) terminar(SIGKILL);
  if (saida_ >= 0) close(saida_);
}

std::string Processo::primeiraLinha(int segundos) {
  std::string linha;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  while (std::chrono::steady_clock::now() < limite) {
    pollfd p{saida_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    // One byte per read leaves whatever follows the newline in the pipe. End of file or the time
    // limit discards a partial line.
    if (read(saida_, &c, 1) != 1) break;
    if (c == '\n') return linha;
    linha.push_back(c);
  }
  return {};
}

int Processo::esperar(int segundos) {
  if (status_ >= 0) return status_;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  int status = 0;
  while (std::chrono::steady_clock::now() < limite) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child ended by SIGKILL (9) gives 128 + 9 = 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int Processo::terminar(int sinal) {
  if (status_ >= 0) return status_;
  kill(pid_, sinal);
  return esperar(30);
}

RespostaHttp postar(unsigned porta, const std::string& caminho, const std::string& corpo,
                    const std::map<std::string, std::string>& cabecalhos) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_port = htons(static_cast<uint16_t>(porta));
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection gives the default answer, with status 0 and an empty body.
  if (connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    close(s);
    return {};
  }
  std::string pedido = "POST " + caminho + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [nome, valor] : cabecalhos) pedido += nome + ": " + valor + "\r\n";
  pedido += "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
  for (size_t enviado = 0; enviado < pedido.size();) {
    const ssize_t n = send(s, pedido.data() + enviado, pedido.size() - enviado, MSG_NOSIGNAL);
    if (n <= 0) break;
    enviado += static_cast<size_t>(n);
  }
  std::string bruto;
  char bloco[65536];
  // The request asked for "Connection: close", so the answer ends where the server closes.
  for (ssize_t n; (n = recv(s, bloco, sizeof bloco, 0)) > 0;) bruto.append(bloco, static_cast<size_t>(n));
  close(s);
  RespostaHttp resposta;
  // "HTTP/1.1 " takes 9 characters, so the three digits of the status start at index 9.
  if (bruto.size() > 12) resposta.status = std::atoi(bruto.substr(9, 3).c_str());
  const auto fimCabecalhos = bruto.find("\r\n\r\n");
  if (fimCabecalhos != std::string::npos) resposta.corpo = bruto.substr(fimCabecalhos + 4);
  return resposta;
}

unsigned portaDaLinha(const std::string& linha) {
  static const std::regex forma(R"(^http://127\.0\.0\.1:([0-9]+)/$)");
  std::smatch partes;
  if (!std::regex_match(linha, partes, forma)) return 0;
  return static_cast<unsigned>(std::stoul(partes[1]));
}

}  // namespace dz::teste
