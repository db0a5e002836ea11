#pragma once
// A real child process for end-to-end checks of the host's binaries, and a minimal HTTP client for loopback.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace dz::teste {

class Processo {
 public:
  /// Starts `programa` with `argumentos`, the current environment plus `ambiente` (an empty value removes the
  /// variable), its stdout on a pipe.
  Processo(const std::string& programa, const std::vector<std::string>& argumentos,
           const std::map<std::string, std::string>& ambiente);
  ~Processo();  // SIGKILL if still running
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;

  /// The first line of stdout, waiting up to `segundos`; empty when none came.
  std::string primeiraLinha(int segundos = 20);
  /// Sends `sinal` and waits for the exit; answers the exit code, or 128 + signal.
  int terminar(int sinal);
  /// Waits for the exit up to `segundos`; -1 when it is still running.
  int esperar(int segundos);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int saida_ = -1;
  int status_ = -1;
};

struct RespostaHttp {
  int status = 0;
  std::string corpo;
};

RespostaHttp postar(unsigned porta, const std::string& caminho, const std::string& corpo,
                    const std::map<std::string, std::string>& cabecalhos);

/// The port of an address line such as "http://127.0.0.1:4321/"; 0 when the line has another form.
unsigned portaDaLinha(const std::string& linha);

}  // namespace dz::teste
