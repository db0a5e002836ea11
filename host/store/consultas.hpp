#pragma once
// The read commands that feed the screens, and the small sync-state texts. None opens a transaction.
#include <optional>
#include <string>
#include <string_view>

#include "base/comando.hpp"
#include "store/conexao.hpp"

namespace dz::store {

/// The `buscar` LIKE pattern: the term trimmed of Unicode white space, lower-cased by the full Unicode mapping, with
/// "%" on both sides. "%" and "_" inside the term stay wildcards.
std::string padraoDeBusca(std::string_view termo);

/// The JSON text of the list, written row by row: the answer is the largest the screens ask for.
Resultado<std::string> conversas(Contexto& contexto, const Chamada& chamada);
/// The entries of `conversas` for the named conversations only, so one changed row does not cost the whole list.
Resultado<std::string> conversasPorId(Contexto& contexto, const Chamada& chamada);
Resultado<Json> conversa(Contexto& contexto, const Chamada& chamada);
/// The page's JSON text, written row by row like the list's.
Resultado<std::string> mensagens(Contexto& contexto, const Chamada& chamada);
/// The JSON text a page of `mensagens` holds for the row of `chave` (also when the page would leave it out, as it
/// does hidden rows), so a record handed to the client outside a page compares equal to its reread; none when no row
/// has that key.
Resultado<std::optional<std::string>> textoDaMensagem(Conexao& conexao, const std::string& chave);
/// mensagens_ao_redor {conversa, id, limite}: in message order, the `limite` (1 to 500) visible server messages
/// before message `id`, the message itself unless hidden, and the `limite` after it.
Resultado<std::string> mensagensAoRedor(Contexto& contexto, const Chamada& chamada);
Resultado<Json> buscar(Contexto& contexto, const Chamada& chamada);
/// The FTS5 query of a search term: the trimmed term as one quoted string, so nothing in it is query syntax; none
/// for a term under three characters, which the trigram index cannot look up.
std::optional<std::string> fraseDaBusca(std::string_view termo);
/// buscar_mensagens {termo, conversa?, antesDe?, limite?}: the indexed messages holding the term, newest first by
/// server id, below `antesDe`, in one conversation when given; `limite` 1 to 100, 50 when absent.
Resultado<std::string> buscarMensagens(Contexto& contexto, const Chamada& chamada);
Resultado<Json> comMidia(Contexto& contexto, const Chamada& chamada);
Resultado<Json> usuarios(Contexto& contexto, const Chamada& chamada);
Resultado<Json> totalNaoLidas(Contexto& contexto, const Chamada& chamada);
Resultado<Json> estadoLer(Contexto& contexto, const Chamada& chamada);
Resultado<Json> estadoGravar(Contexto& contexto, const Chamada& chamada);

}  // namespace dz::store
