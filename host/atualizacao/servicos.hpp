#pragma once
// The page's update services. The host remembers the offer of the last check; an install takes only that offer,
// so the page cannot point the host at a package of its choosing.
#include "base/comando.hpp"

namespace dz::atualizacao {

inline constexpr const char* textoSemChave = "Nenhuma chave de atualização configurada.";
inline constexpr const char* textoManifestoIndisponivel = "Não deu para ler o manifesto de atualização.";
inline constexpr const char* textoPacoteIndisponivel = "Não deu para baixar a atualização.";
inline constexpr const char* textoNenhumaAtualizacao = "Nenhuma atualização para instalar.";

/// shell/atualizacao_procurar {}: reads the manifest (30 s at most) and answers null when it offers nothing newer
/// than this program, else {versao, notas, data} (data: text or null), which it remembers for the install. Fails
/// with textoSemChave or the key's text when no valid key is configured, textoManifestoIndisponivel when no answer
/// or a status outside 200–299 came, textoManifestoInvalido for a manifest it cannot read.
Comando comandoProcurar();

/// shell/atualizacao_instalar {versao}: downloads the remembered offer's package through the HTTP client, checks its
/// signature against the configured key and that the signed trusted comment names the package's file and
/// `versao`, then installs it. Answers null. Fails with textoNenhumaAtualizacao when the last check found no offer
/// of `versao`, textoPacoteIndisponivel when the download failed, textoAssinaturaNaoConfere, or the install's texts;
/// nothing is installed then.
Comando comandoInstalar();

}  // namespace dz::atualizacao
