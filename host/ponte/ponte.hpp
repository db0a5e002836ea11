#pragma once
// dovuro-ponte: the host's command dispatcher over HTTP on 127.0.0.1, for tests and for developing the page in a
// plain browser. Same protocol as the app's ipc:// scheme, plus a bearer token checked on every request.
#include <libsoup/soup.h>

#include <string>

#include "base/despachante.hpp"

namespace dz::ponte {

class ServidorPonte {
 public:
  ServidorPonte(Despachante& despachante, std::string token) : despachante_(despachante), token_(std::move(token)) {}
  ~ServidorPonte();
  ServidorPonte(const ServidorPonte&) = delete;
  ServidorPonte& operator=(const ServidorPonte&) = delete;

  /// Listens on 127.0.0.1:`porta` (0: any free port) and answers the bound port; failure: the system's text.
  Resultado<unsigned> ouvir(unsigned porta);

 private:
  static void atender(SoupServer*, SoupServerMessage*, const char* caminho, GHashTable*, gpointer dados);
  bool autorizado(SoupServerMessage* mensagem) const;

  Despachante& despachante_;
  std::string token_;
  SoupServer* servidor_ = nullptr;
};

}  // namespace dz::ponte
