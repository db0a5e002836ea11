#include "files/baixar_bytes.hpp"

#include "net/cliente_http.hpp"

namespace dz::arquivos {

namespace {

bool sucesso(long status) { return status >= 200 && status <= 299; }

}  // namespace

Resultado<std::string> corpoBaixado(net::ResultadoHttp<net::Resposta> resposta) {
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

Resultado<std::string> baixarBytes(const std::string& url) { return corpoBaixado(net::baixar(url)); }

ManipuladorComRetorno baixandoAntes(std::string_view nome, EnderecoParaBaixar endereco, DepoisDeBaixar resto) {
  return [nome = std::string(nome), endereco = std::move(endereco), resto = std::move(resto)](
             Contexto& contexto, const Chamada& chamada, Concluir concluir) {
    // The dispatcher's context outlives every task of the pool, which is joined before it goes.
    auto terminar = [&contexto, nome, resto, chamada,
                     concluir = std::move(concluir)](std::optional<Resultado<std::string>> baixado) {
      Resultado<Json> resultado = falha("Comando \"" + nome + "\": falha interna");
      try {
        resultado = resto(contexto, chamada, std::move(baixado));
      } catch (const std::exception& e) {
        resultado = falha("Comando \"" + nome + "\": falha interna (" + e.what() + ")");
      } catch (...) {
      }
      concluir(std::move(resultado));
    };
    const auto url = endereco(contexto, chamada);
    if (!url) return contexto.emSegundoPlano([terminar = std::move(terminar)] { terminar(std::nullopt); });
    net::baixarEDepois(*url, contexto.emSegundoPlano, [terminar = std::move(terminar)](auto resposta) {
      terminar(corpoBaixado(std::move(resposta)));
    });
  };
}

}  // namespace dz::arquivos
