#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/comando.hpp"
#include "net/cliente_http.hpp"

namespace dz::arquivos {

inline constexpr const char* textoSemInternet = "Não deu para baixar o arquivo. Confira a internet.";
inline constexpr const char* textoIndisponivel = "O arquivo não está mais disponível no servidor.";

/// The body of a download's outcome. Failures: textoSemInternet when no answer came, textoIndisponivel for a status
/// outside 200–299, the HTTP client's text when the body broke off.
Resultado<std::string> corpoBaixado(net::ResultadoHttp<net::Resposta> resposta);

/// GETs `url` into memory with no time-out, waiting: `corpoBaixado` of the outcome.
Resultado<std::string> baixarBytes(const std::string& url);

/// A file command as two steps: `endereco` says, on the main loop, what must be downloaded first (nothing when the
/// file is at hand); `resto` then runs on the task pool with the download's body or failure (none when nothing was
/// downloaded). The download itself waits on no thread, so it starts even while every pool worker is busy.
using EnderecoParaBaixar = std::function<std::optional<std::string>(Contexto&, const Chamada&)>;
using DepoisDeBaixar = std::function<Resultado<Json>(Contexto&, const Chamada&, std::optional<Resultado<std::string>>)>;
ManipuladorComRetorno baixandoAntes(std::string_view nome, EnderecoParaBaixar endereco, DepoisDeBaixar resto);

}  // namespace dz::arquivos
