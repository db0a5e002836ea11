#include "files/baixar_bytes.hpp"

#include "net/cliente_http.hpp"

namespace dz::arquivos {

namespace {

bool sucesso(long status) { return status >= 200 && status <= 299; }

}  // namespace

Resultado<std::string> baixarBytes(const std::string& url) {
  auto resposta = net::baixar(url);
  if (!resposta) {
    const auto& erro = resposta.error();
    if (erro.tipo != net::TipoDeFalha::corpo) return falha(textoSemInternet);
    // The status came before the body broke off, and it is checked first.
    if (!sucesso(erro.status)) return falha(textoIndisponivel);
    return falha(erro.texto);
  }
  if (!sucesso(resposta->status)) return falha(textoIndisponivel);
  return std::move(resposta->corpo);
}

}  // namespace dz::arquivos
