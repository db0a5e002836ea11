#include "store/historico.hpp"

#include <sodium.h>
#include <zlib.h>

#include <array>
#include <mutex>
#include <set>

#include "base/json_estrito.hpp"
#include "net/cliente_http.hpp"
#include "store/ingestao.hpp"
#include "store/linhas_locais.hpp"
#include "store/registros.hpp"
#include "store/sobreposicao.hpp"

namespace dz::store {

namespace {

constexpr const char* textoChaveInvalida = "Chave do histórico inválida";
constexpr const char* textoArquivoInvalido = "Arquivo do histórico inválido";
constexpr const char* textoNaoAbriu = "O histórico não abriu com a chave deste computador";
constexpr const char* textoCorrompido = "Histórico corrompido";
constexpr const char* textoFormato = "Histórico em formato desconhecido";
constexpr const char* textoOutraConta = "Este histórico é de outra conta";
constexpr std::string_view magica = "TMB1";
constexpr std::size_t tamanhoDoNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tamanhoDaEtiqueta = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t tamanhoDaChave = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

void iniciarSodium() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium não iniciou");
  });
}

// Wiped on every way out of scope, so no copy of the key outlives the decryption.
struct Chave {
  std::array<unsigned char, tamanhoDaChave> bytes{};
  ~Chave() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::string_view aparar(std::string_view texto) {
  constexpr std::string_view branco = " \t\n\r\f\v";
  const auto inicio = texto.find_first_not_of(branco);
  if (inicio == std::string_view::npos) return {};
  return texto.substr(inicio, texto.find_last_not_of(branco) - inicio + 1);
}

// Strict URL-safe base64 without padding: libsodium refuses "=", other alphabets and non-zero trailing bits.
bool decodificarChave(std::string_view texto, Chave& chave) {
  texto = aparar(texto);
  std::size_t tamanho = 0;
  if (sodium_base642bin(chave.bytes.data(), chave.bytes.size(), texto.data(), texto.size(), nullptr, &tamanho, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return false;
  return tamanho == tamanhoDaChave;
}

Resultado<std::string> decifrar(std::string_view arquivo, const Chave& chave) {
  const auto* nonce = reinterpret_cast<const unsigned char*>(arquivo.data() + magica.size());
  const std::string_view cifrado = arquivo.substr(magica.size() + tamanhoDoNonce);
  std::string claro(cifrado.size() - tamanhoDaEtiqueta, '\0');
  unsigned long long tamanho = 0;
  // libsodium checks the tag before it decrypts anything.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(claro.data()), &tamanho, nullptr,
                                                 reinterpret_cast<const unsigned char*>(cifrado.data()), cifrado.size(),
                                                 nullptr, 0, nonce, chave.bytes.data()) != 0)
    return falha(textoNaoAbriu);
  claro.resize(tamanho);
  return claro;
}

Resultado<std::string> inflar(std::string_view comprimido) {
  z_stream fluxo{};
  if (inflateInit2(&fluxo, 16 + MAX_WBITS) != Z_OK) return falha(textoCorrompido);
  fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprimido.data()));
  fluxo.avail_in = static_cast<uInt>(comprimido.size());
  std::string saida;
  int estado = Z_OK;
  // The gzip trailer ends with the content's size modulo 2^32: a good first guess that saves regrowing.
  std::size_t bloco = std::size_t{1} << 16;
  if (comprimido.size() >= 18) {
    const auto* fim = reinterpret_cast<const unsigned char*>(comprimido.data() + comprimido.size() - 4);
    const std::size_t anunciado = fim[0] | (fim[1] << 8) | (fim[2] << 16) | (std::size_t{fim[3]} << 24);
    // Deflate cannot expand beyond about 1032:1, so a damaged trailer cannot make this allocate more than that. The
    // cap keeps the block within zlib's 32-bit avail_out: a size of 2^32 - 1 would otherwise ask for a block that
    // reads as 0 there, and the whole unwritten block would be kept as output.
    bloco = std::max(bloco, std::min({anunciado + 1, comprimido.size() * 1032, std::size_t{1} << 30}));
  }
  while (estado == Z_OK) {
    const std::size_t antes = saida.size();
    saida.resize(antes + bloco);
    fluxo.next_out = reinterpret_cast<Bytef*>(saida.data() + antes);
    fluxo.avail_out = static_cast<uInt>(bloco);
    estado = inflate(&fluxo, Z_NO_FLUSH);
    saida.resize(antes + bloco - fluxo.avail_out);
    if (estado == Z_BUF_ERROR && fluxo.avail_out == 0) estado = Z_OK;  // only the output was full
    bloco = std::min<std::size_t>(bloco * 2, std::size_t{1} << 30);
  }
  inflateEnd(&fluxo);
  if (estado != Z_STREAM_END) return falha(textoCorrompido);
  return saida;
}

// A member's value; the members are checked JSON already, and only the small ones become trees.
Json lerValor(std::string_view texto) { return Json::parse(texto, nullptr, /*allow_exceptions=*/false); }

// The document's parts from its top-level members; the last of a repeated name counts, as in a parsed tree. False
// when the document is not as the archive format wants it.
bool lerPartes(const std::vector<CampoJson>& membros, DocumentoDoHistorico& documento) {
  std::optional<std::string_view> app, versao, mensagens;
  for (const auto& [nome, valor] : membros) {
    if (nome == "app") app = valor;
    if (nome == "v") versao = valor;
    if (nome == "messages") mensagens = valor;
    if (nome == "userId") {
      const Json usuario = lerValor(valor);
      documento.usuario = usuario.is_string() ? std::optional(usuario.get<std::string>()) : std::nullopt;
    }
    if (nome == "users" || nome == "conversations") {
      Json lista = lerValor(valor);
      (nome == "users" ? documento.usuarios : documento.conversas) = lista.is_array() ? lista : Json::array();
    }
  }
  if (!app || lerValor(*app) != "dovuro-zezirezov" || !versao) return false;
  const Json v = lerValor(*versao);
  if (!v.is_number_integer() || v != 1) return false;
  return mensagens && lerElementos(*mensagens, documento.mensagens);
}

Resultado<DocumentoDoHistorico> lerDocumento(std::string inflado) {
  // On the heap from the start, so the members read below point into the text the document keeps.
  auto texto = std::make_unique<std::string>(std::move(inflado));
  if (!cabeNaProfundidade(*texto)) return falha(textoCorrompido);
  std::vector<CampoJson> membros;
  if (!lerMembros(*texto, membros)) {
    // What the fast reader refuses (a top-level key written with escapes, say) is read as a parsed tree would read
    // it, and written out plainly for the fast reader.
    Json arvore = Json::parse(*texto, nullptr, /*allow_exceptions=*/false);
    if (arvore.is_discarded()) return falha(textoCorrompido);
    if (!arvore.is_object()) return falha(textoFormato);
    *texto = compacto(arvore);
    if (!lerMembros(*texto, membros)) return falha(textoCorrompido);
  }
  DocumentoDoHistorico documento{.texto = std::move(texto)};
  if (!lerPartes(membros, documento)) return falha(textoFormato);
  return documento;
}

// The members a message row's columns are read from.
constexpr std::string_view camposDasColunas[] = {
    "id",      "key",       "publicId",  "clientMessageId", "conversationId", "senderId",  "type",
    "content", "createdAt", "updatedAt", "deletedAt",       "hidden",         "isFavorite"};

// One archive record into the store, unless the store holds the message already other than as unavailable. Answers
// whether it was written.
Resultado<bool> mesclarMensagem(Conexao& conexao, std::string_view texto) {
  Json campos = Json::object();
  const bool soCampos = lerCamposDeTopo(texto, camposDasColunas, campos);
  Json arvore = soCampos ? Json() : lerValor(texto);
  const Json& registro = soCampos ? campos : arvore;
  const auto id = campoInteiro(registro, "id");
  if (!id) return false;
  auto existente = buscarMensagem(conexao, "id", *id);
  if (!existente) return falha(existente.error());
  if (*existente && !campoLigado(**existente, "unavailable")) return false;
  std::string chave;
  if (*existente) {
    chave = campoTexto(**existente, "key").value_or("");
  } else {
    chave = campoTexto(registro, "key").value_or("");
    // Without its own key every such record would land on the empty key and replace the one before.
    if (chave.empty()) chave = chaveDaMensagem(registro);
  }

  if (soCampos) {
    const std::string chaveJson = textoComoJson(chave);
    const CampoJson mudancas[] = {
        {"key", chaveJson}, {"localAttachments", "[]"}, {"localStatus", "null"}, {"unavailable", ""}};
    std::string dados;
    if (sobreporCampos(texto, mudancas, dados)) {
      definir(campos, "key", chave);
      definir(campos, "localStatus", nullptr);
      if (auto feito = gravarTextoDaMensagem(conexao, campos, dados); !feito) return falha(feito.error());
      return true;
    }
    arvore = lerValor(texto);
  }
  arvore["key"] = chave;
  arvore["localAttachments"] = Json::array();
  arvore["localStatus"] = nullptr;
  arvore.erase("unavailable");
  if (auto feito = gravarMensagem(conexao, arvore); !feito) return falha(feito.error());
  return true;
}

// Steps 10 to 13, inside the caller's transaction.
Resultado<Json> mesclar(Conexao& conexao, const DocumentoDoHistorico& documento) {
  if (auto feito = gravarUsuarios(conexao, documento.usuarios); !feito) return falha(feito.error());

  Json novas = Json::array();
  std::set<std::string> vistas;
  for (const auto& conversa : documento.conversas) {
    const auto id = campoTexto(conversa, "id");
    if (!id || vistas.contains(*id)) continue;
    auto linha = buscarConversa(conexao, *id);
    if (!linha) return falha(linha.error());
    if (*linha) continue;  // the store's own record wins
    vistas.insert(*id);
    novas.push_back(conversa);
  }
  if (auto feito = gravarListaDeConversas(conexao, novas); !feito) return falha(feito.error());

  std::int64_t mensagens = 0;
  for (const std::string_view texto : documento.mensagens) {
    auto gravada = mesclarMensagem(conexao, texto);
    if (!gravada) return falha(gravada.error());
    if (*gravada) ++mensagens;
  }

  for (const auto& conversa : documento.conversas) {
    const auto id = campoTexto(conversa, "id");
    if (!id) continue;
    auto ultima = ultimaVisivel(conexao, *id);
    if (!ultima) return falha(ultima.error());
    if (!*ultima) continue;
    if (auto feito = tocarConversa(conexao, **ultima, false); !feito) return falha(feito.error());
  }
  return Json{{"mensagens", mensagens}, {"conversas", novas.size()}};
}

}  // namespace

std::string novaChave() {
  iniciarSodium();
  Chave chave;
  randombytes_buf(chave.bytes.data(), chave.bytes.size());
  std::string texto(sodium_base64_ENCODED_LEN(tamanhoDaChave, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(texto.data(), texto.size(), chave.bytes.data(), chave.bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  texto.resize(std::strlen(texto.c_str()));
  return texto;
}

Resultado<DocumentoDoHistorico> abrirArquivo(std::string_view arquivo, std::string_view textoDaChave) {
  iniciarSodium();
  Resultado<std::string> claro = falha(textoArquivoInvalido);
  {
    Chave chave;
    if (!decodificarChave(textoDaChave, chave)) return falha(textoChaveInvalida);
    if (arquivo.size() < magica.size() + tamanhoDoNonce + tamanhoDaEtiqueta || !arquivo.starts_with(magica))
      return falha(textoArquivoInvalido);
    claro = decifrar(arquivo, chave);
  }
  if (!claro) return falha(claro.error());
  auto inflado = inflar(*claro);
  if (!inflado) return falha(inflado.error());
  return lerDocumento(std::move(*inflado));
}

Resultado<Json> mesclarDocumento(Estado& estado, const DocumentoDoHistorico& documento, const std::string& eu) {
  return estado.comBancoDaConta(eu, [&](Conexao& conexao) -> Resultado<Json> {
    if (documento.usuario != eu) return falha(textoOutraConta);
    return emTransacao(conexao, [&] { return mesclar(conexao, documento); });
  });
}

Resultado<Json> importarBytes(Estado& estado, std::string_view arquivo, std::string_view chave, const std::string& eu) {
  auto documento = abrirArquivo(arquivo, chave);
  if (!documento) return falha(documento.error());
  return mesclarDocumento(estado, *documento, eu);
}

Resultado<Json> novaChaveHistorico(Contexto&, const Chamada&) { return novaChave(); }

Resultado<Json> importarResposta(Estado& estado, const Chamada& chamada, net::ResultadoHttp<net::Resposta> resposta) {
  const auto& args = chamada.args;
  long status = 0;
  if (resposta) {
    status = resposta->status;
  } else if (resposta.error().tipo == net::TipoDeFalha::corpo &&
             (resposta.error().status < 200 || resposta.error().status > 299)) {
    status = resposta.error().status;  // the status was there before the body broke off, and it decides first
  } else {
    return falha("Não deu para baixar o histórico: " + resposta.error().texto);
  }
  if (status < 200 || status > 299) {
    const auto frase = net::frasePadrao(status);
    return falha("Não deu para baixar o histórico (" + std::to_string(status) +
                 (frase.empty() ? "" : " " + std::string(frase)) + ")");
  }
  return importarBytes(estado, resposta->corpo, args.at("chave").get<std::string>(), args.at("eu").get<std::string>());
}

void importarHistorico(Contexto& contexto, const Chamada& chamada, Concluir concluir) {
  Estado& estado = contexto.estado;
  net::baixarEDepois(chamada.args.at("url").get<std::string>(), contexto.emSegundoPlano,
                     [&estado, chamada, concluir = std::move(concluir)](auto resposta) {
                       Resultado<Json> resultado = falha("Comando \"importar_historico\": falha interna");
                       try {
                         resultado = importarResposta(estado, chamada, std::move(resposta));
                       } catch (const std::exception& e) {
                         resultado =
                             falha(std::string("Comando \"importar_historico\": falha interna (") + e.what() + ")");
                       }
                       concluir(std::move(resultado));
                     });
}

}  // namespace dz::store
