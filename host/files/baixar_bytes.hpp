#pragma once
#include <string>

#include "base/resultado.hpp"

namespace dz::arquivos {

inline constexpr const char* textoSemInternet = "Não deu para baixar o arquivo. Confira a internet.";
inline constexpr const char* textoIndisponivel = "O arquivo não está mais disponível no servidor.";

/// GETs `url` into memory with no time-out. Failures: textoSemInternet when no answer came, textoIndisponivel for
/// a status outside 200–299, the HTTP client's text when the body broke off.
Resultado<std::string> baixarBytes(const std::string& url);

}  // namespace dz::arquivos
