/*
 * Serves the page's media commands over the open account's folder, with a list of provisional ids
 * kept beside the files. Storing a file lists its id first; adopting or deleting it takes the id
 * off the list, and midiaFaxina later removes what stayed listed too long without a stored message
 * that mentions it.
 */
#include "media/cache.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "base/disco.hpp"
#include "media/pasta_de_midia.hpp"
#include "media/provisorios.hpp"
#include "store/conexao.hpp"

namespace dz::midia {

namespace fs = std::filesystem;

namespace {

constexpr const char* textoNaoLeu = "Não deu para ler o arquivo escolhido.";
constexpr const char* textoGrande = "GRANDE";
constexpr const char* textoVazio = "Arquivo vazio";
// In seconds, like the times in the provisional list.
constexpr std::int64_t idadeDeAbandono = 3600;

const std::string& texto(const Chamada& chamada, const char* nome) {
  return chamada.args.at(nome).get_ref<const std::string&>();
}

bool textoOuNuloOuAusente(const Json& registro, const char* nome) {
  const auto achado = registro.find(nome);
  return achado == registro.end() || achado->is_null() || achado->is_string();
}

// Printable ASCII and tab: what may travel in a header value here.
bool cabecalhoImprimivel(std::string_view valor) {
  // Bytes from 0x80 up are refused whether char is signed or not: they are either negative or
  // above 0x7e.
  return std::ranges::all_of(valor, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

Resultado<fs::path> pastaCriada(Estado& estado) {
  auto pasta = pastaDaConta(estado);
  if (!pasta) return pasta;
  if (auto criada = criarPastaPrivada(*pasta); !criada) return falha(criada.error());
  return pasta;
}

std::int64_t agora() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Keeps "%" and "_", the wildcards of LIKE, out of the pattern midiaFaxina builds.
bool soHexOuHifen(std::string_view id) {
  return std::ranges::all_of(id, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
  });
}

}  // namespace

const TipoDeArgumento tipoPedidos{
    "uma lista de pedidos (objetos com \"id\" e \"mimeType\" em texto)", [](const Json* v) {
      // One bad record refuses the whole list, so midiaLocais can read "id" and "mimeType" without
      // checking their types again.
      if (!v || !v->is_array()) return false;
      for (const auto& pedido : *v) {
        if (!pedido.is_object()) return false;
        const auto id = pedido.find("id");
        const auto mime = pedido.find("mimeType");
        if (id == pedido.end() || !id->is_string()) return false;
        if (mime == pedido.end() || !mime->is_string()) return false;
        if (!textoOuNuloOuAusente(pedido, "url") || !textoOuNuloOuAusente(pedido, "thumbnailUrl")) return false;
      }
      return true;
    }};

Resultado<Json> midiaLocais(Contexto& contexto, const Chamada& chamada) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return falha(pasta.error());
  Json resposta = Json::object();
  for (const auto& pedido : chamada.args.at("pedidos")) {
    const auto& id = pedido.at("id").get_ref<const std::string&>();
    if (!idAceito(id)) continue;
    resposta[id] = arquivoLocal(*pasta, id, pedido.at("mimeType").get_ref<const std::string&>());
  }
  return resposta;
}

Resultado<Json> midiaPreparar(Contexto& contexto, const Chamada& chamada) {
  const auto pasta = pastaCriada(contexto.estado);
  if (!pasta) return falha(pasta.error());
  const auto& id = texto(chamada, "id");
  const auto destino = caminhoDaMidia(*pasta, id, texto(chamada, "mime"), false);
  if (!destino) return falha(textoArquivoInvalido);
  // Listed before the copy, so a copy cut short still leaves an id that midiaFaxina can find and
  // clear.
  marcarProvisorio(*pasta, id);
  const fs::path origem = texto(chamada, "origem");
  std::error_code erro;
  const auto tamanho = fs::file_size(origem, erro);
  if (erro) return falha(textoNaoLeu);
  const auto limite = chamada.args.at("limite").get<std::int64_t>();
  // The sign is tested first, because the cast would turn -1 into a huge limit. A size equal to
  // the limit passes: with 10, a file of 10 bytes goes in and one of 11 gives "GRANDE".
  if (limite < 0 || tamanho > static_cast<std::uintmax_t>(limite)) return falha(textoGrande);
  if (!copiarPrivado(origem, *destino)) return falha(textoNaoLeu);
  return tamanho;
}

Resultado<Json> midiaReceber(Contexto& contexto, const Chamada& chamada) {
  // Every call of this command reaches the host as raw bytes, so the body is always usable; textoVazio stays for
  // a transport that could deliver something else.
  (void)textoVazio;
  const auto achado = chamada.cabecalhos.find("x-id");
  if (achado == chamada.cabecalhos.end() || !cabecalhoImprimivel(achado->second)) return falha(textoArquivoInvalido);
  const std::string& id = achado->second;
  std::string mime;
  // The type is optional: absent or unprintable, it stays empty and a main file gets the "bin"
  // extension.
  if (const auto tipo = chamada.cabecalhos.find("x-mime");
      tipo != chamada.cabecalhos.end() && cabecalhoImprimivel(tipo->second))
    mime = tipo->second;
  const auto marca = chamada.cabecalhos.find("x-miniatura");
  const bool miniatura = marca != chamada.cabecalhos.end() && marca->second == "1";

  const auto pasta = pastaCriada(contexto.estado);
  if (!pasta) return falha(pasta.error());
  const auto destino = caminhoDaMidia(*pasta, id, mime, miniatura);
  if (!destino) return falha(textoArquivoInvalido);
  // As in midiaPreparar, the id is listed before its bytes are written.
  marcarProvisorio(*pasta, id);
  if (auto gravado = gravarPrivado(*destino, chamada.corpo); !gravado) return falha(prefixoNaoGravou + gravado.error());
  return chamada.corpo.size();
}

Resultado<Json> midiaAdotar(Contexto& contexto, const Chamada& chamada) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return falha(pasta.error());
  const auto& de = texto(chamada, "de");
  const auto& para = texto(chamada, "para");
  const auto& mime = texto(chamada, "mime");
  // The main file goes first, then the thumbnail; either may be missing.
  for (const bool miniatura : {false, true}) {
    const auto origem = caminhoDaMidia(*pasta, de, mime, miniatura);
    const auto destino = caminhoDaMidia(*pasta, para, mime, miniatura);
    if (!origem || !destino) return falha(textoArquivoInvalido);
    // A missing source or an existing destination is skipped, so a repeated call does no harm and
    // leaves alone what `para` already has.
    if (!noDisco(*origem) || noDisco(*destino)) continue;
    std::error_code erro;
    fs::rename(*origem, *destino, erro);
    // When the rename fails the file is copied, and the source goes with apagarPorId below. A
    // failed copy returns before that, leaving `de` listed.
    if (!erro) continue;
    if (auto copiado = copiarPrivado(*origem, *destino); !copiado) return falha(copiado.error());
  }
  // An id adopted onto itself already names its files: clearing `de` would delete the very files just kept.
  if (de != para) (void)apagarPorId(*pasta, de);
  desmarcarProvisorios(*pasta, {de});
  return nullptr;
}

Resultado<Json> midiaApagar(Contexto& contexto, const Chamada& chamada) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return falha(pasta.error());
  const auto ids = chamada.args.at("ids").get<std::vector<std::string>>();
  // An id that is not accepted stops the loop before any is unlisted; the files of those before it
  // are already gone.
  for (const auto& id : ids)
    if (auto apagado = apagarPorId(*pasta, id); !apagado) return falha(apagado.error());
  desmarcarProvisorios(*pasta, ids);
  return nullptr;
}

Resultado<Json> midiaFaxina(Contexto& contexto, const Chamada&) {
  const auto pasta = pastaDaConta(contexto.estado);
  if (!pasta) return falha(pasta.error());
  std::error_code erro;
  if (!fs::exists(*pasta, erro)) return 0;
  return contexto.estado.comBanco([&](store::Conexao& banco) -> Resultado<Json> {
    const std::int64_t instante = agora();
    std::vector<std::string> abandonados;
    {
      // This block ends the lock before desmarcarProvisorios, which takes the same non-recursive
      // mutex and would otherwise deadlock.
      std::lock_guard trava(travaDosProvisorios());
      for (const auto& [id, quando] : lerProvisorios(*pasta)) {
        // A time in the future, as after the clock was set back, counts as age 0 and is kept. An
        // age of 3599 stays, while 3600 goes on to the query.
        if (std::max<std::int64_t>(0, instante - quando) < idadeDeAbandono || !soHexOuHifen(id)) continue;
        // A failing query keeps the id: better a stray file than a deleted attachment of a stored message.
        auto consulta = banco.preparar("SELECT COUNT(*) FROM messages WHERE data LIKE ?1", {"%" + id + "%"});
        if (!consulta) continue;
        const auto linha = consulta->proxima();
        // Deletion needs a row that was read and a count of exactly zero.
        if (linha && *linha && consulta->inteiro(0) == 0) abandonados.push_back(id);
      }
    }
    for (const auto& id : abandonados) (void)apagarPorId(*pasta, id);
    desmarcarProvisorios(*pasta, abandonados);
    return abandonados.size();
  });
}

}  // namespace dz::midia
