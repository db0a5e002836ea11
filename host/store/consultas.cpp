#include "store/consultas.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "store/argumentos.hpp"
#include "store/intersecao.hpp"
#include "store/registros.hpp"
#include "store/sobreposicao.hpp"
#include "store/sql_das_consultas.hpp"

namespace dz::store {

namespace {

constexpr std::int64_t paginaPadrao = 60;
constexpr std::int64_t paginaMaxima = 500;
constexpr std::int64_t resultadosDaBusca = 40;
constexpr std::int64_t paginaDaBusca = 50;
constexpr std::int64_t maximoDaBusca = 100;
constexpr std::int64_t limiteDeMidia = 5000;

// Appends every row's message record to `lista`.
Resultado<void> juntarMensagens(Resultado<Sentenca> consulta, Json& lista) {
  if (!consulta) return falha(consulta.error());
  for (;;) {
    auto linha = consulta->proxima();
    if (!linha) return falha(linha.error());
    if (!*linha) return {};
    lista.push_back(lerMensagem(*consulta));
  }
}

Resultado<Json> listaDeMensagens(Resultado<Sentenca> consulta) {
  Json lista = Json::array();
  if (auto feito = juntarMensagens(std::move(consulta), lista); !feito) return falha(feito.error());
  return lista;
}

// A text as a JSON string; bytes that are not UTF-8 become U+FFFD, as in every other answer.
std::string textoJson(std::string_view texto) {
  return Json(std::string(texto)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view ligado(const Sentenca& linha, int coluna) {
  return !linha.nula(coluna) && linha.inteiro(coluna) == 1 ? "true" : "false";
}

std::string inteiroOuNulo(const Sentenca& linha, int coluna) {
  return linha.nula(coluna) ? "null" : std::to_string(linha.inteiro(coluna));
}

// The message record of lerMensagem(linha, primeira), as JSON text.
void escreverMensagem(const Sentenca& linha, int primeira, std::string& saida) {
  const auto status = linha.textoOuNulo(primeira + 1);
  const std::string statusJson = status ? textoJson(*status) : "null";
  const CampoJson campos[] = {
      {"localStatus", statusJson},
      {"hidden", ligado(linha, primeira + 2)},
      {"isFavorite", ligado(linha, primeira + 3)},
  };
  if (!sobreporCampos(linha.trecho(primeira), campos, saida)) saida += compacto(lerMensagem(linha, primeira));
}

// One entry of `conversas`: the record as lerConversa reads it plus `lastLocal` and `lastActivityAt`. Stored
// records are copied as text with the column values set over them; an odd one goes through the parsed tree.
void escreverConversaDaLista(const Sentenca& linha, std::string& saida) {
  constexpr int primeiraDaMensagem = 11;
  std::string ultima;
  if (linha.nula(primeiraDaMensagem + 4))
    ultima = "null";
  else
    escreverMensagem(linha, primeiraDaMensagem, ultima);
  const auto saidaDoGrupo = linha.textoOuNulo(8);
  const std::string saidaJson = saidaDoGrupo ? textoJson(*saidaDoGrupo) : "null";
  const std::string naoLidas = std::to_string(linha.inteiro(4));
  const std::string ultimaLida = inteiroOuNulo(linha, 5);
  const std::string entregues = inteiroOuNulo(linha, 6);
  const std::string lidas = inteiroOuNulo(linha, 7);
  const std::string atividade = textoJson(linha.trecho(colunaUltimaAtividade));
  const CampoJson campos[] = {
      {"isPinned", ligado(linha, 1)},
      {"isArchived", ligado(linha, 2)},
      {"isMuted", ligado(linha, 3)},
      {"unreadCount", naoLidas},
      {"lastReadMessageId", ultimaLida},
      {"deliveredUpToId", entregues},
      {"readUpToId", lidas},
      {"leftAt", saidaJson},
      {"lastLocal", ultima},
      {"lastActivityAt", atividade},
  };
  if (sobreporCampos(linha.trecho(0), campos, saida)) return;
  Json registro = lerConversa(linha);
  definir(registro, "lastLocal", Json::parse(ultima));
  definir(registro, "lastActivityAt", linha.texto(colunaUltimaAtividade));
  saida += compacto(registro);
}

// Unicode White_Space: GLib's separators and controls, plus NEXT LINE, which GLib does not count.
bool espaco(gunichar c) { return g_unichar_isspace(c) || c == 0x85; }

// The term without the Unicode white space around it; a term that is not UTF-8 is kept whole.
std::string_view aparado(std::string_view termo) {
  const char* inicio = termo.data();
  const char* fim = termo.data() + termo.size();
  if (!g_utf8_validate(inicio, static_cast<gssize>(termo.size()), nullptr)) return termo;
  while (inicio < fim && espaco(g_utf8_get_char(inicio))) inicio = g_utf8_next_char(inicio);
  while (fim > inicio) {
    const char* anterior = g_utf8_find_prev_char(inicio, fim);
    if (!anterior || !espaco(g_utf8_get_char(anterior))) break;
    fim = anterior;
  }
  return std::string_view(inicio, static_cast<std::size_t>(fim - inicio));
}

}  // namespace

std::string padraoDeBusca(std::string_view termo) {
  const std::string_view texto = aparado(termo);
  if (!g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr)) return "%" + std::string(texto) + "%";
  std::unique_ptr<gchar, decltype(&g_free)> minusculo(g_utf8_strdown(texto.data(), static_cast<gssize>(texto.size())),
                                                      g_free);
  return "%" + std::string(minusculo.get()) + "%";
}

std::optional<std::string> fraseDaBusca(std::string_view termo) {
  const std::string_view texto = aparado(termo);
  const bool utf8 = g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr);
  const auto caracteres =
      utf8 ? static_cast<std::size_t>(g_utf8_strlen(texto.data(), static_cast<gssize>(texto.size()))) : texto.size();
  if (caracteres < 3) return std::nullopt;
  // One FTS5 string: every character stands for itself, a quote written twice. So quotes, "*", "OR", "NEAR" or a
  // column name in the term are searched for as text and never change the query.
  std::string frase = "\"";
  for (const char c : texto) {
    if (c == '"') frase.push_back('"');
    frase.push_back(c);
  }
  frase.push_back('"');
  return frase;
}

namespace {

// The list entries the join picks, in the list's order, as one JSON text.
Resultado<std::string> listaDeConversas(Contexto& contexto, const char* comando,
                                        std::initializer_list<Valor> parametros) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<std::string> {
    auto consulta = conexao.preparar(comando, parametros);
    if (!consulta) return falha(consulta.error());
    // Reserving the longest list answered so far saves copying a long one over and over as it grows.
    thread_local std::size_t maiorLista = 0;
    std::string lista;
    lista.reserve(maiorLista);
    lista.push_back('[');
    for (;;) {
      auto linha = consulta->proxima();
      if (!linha) return falha(linha.error());
      if (!*linha) break;
      if (lista.size() > 1) lista.push_back(',');
      escreverConversaDaLista(*consulta, lista);
    }
    lista.push_back(']');
    maiorLista = std::max(maiorLista, lista.size());
    return lista;
  });
}

}  // namespace

Resultado<std::string> conversas(Contexto& contexto, const Chamada&) {
  return listaDeConversas(contexto, sql::conversas, {});
}

Resultado<std::string> conversasPorId(Contexto& contexto, const Chamada& chamada) {
  return listaDeConversas(contexto, sql::conversasPorId, {compacto(chamada.args.at("ids"))});
}

Resultado<Json> conversa(Contexto& contexto, const Chamada& chamada) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto consulta = conexao.preparar("SELECT " DZ_COLUNAS_DA_CONVERSA " FROM conversations WHERE id = ?1",
                                     {argTexto(chamada, "id")});
    if (!consulta) return falha(consulta.error());
    auto linha = consulta->proxima();
    if (!linha) return falha(linha.error());
    return *linha ? lerConversa(*consulta) : Json(nullptr);
  });
}

namespace {

// One message of a page: its answer text, the fields message order reads and its place among the rows read, which
// keeps the sort stable.
struct MensagemDaPagina {
  std::string texto;
  Json ordem;
  std::size_t posicao = 0;
};

MensagemDaPagina lerDaPagina(const Sentenca& linha, std::size_t posicao) {
  static constexpr std::string_view camposDeOrdem[] = {"id", "createdAt", "key"};
  MensagemDaPagina mensagem;
  mensagem.posicao = posicao;
  if (lerCamposDeTopo(linha.trecho(0), camposDeOrdem, mensagem.ordem)) {
    escreverMensagem(linha, 0, mensagem.texto);
  } else {
    // An odd record orders and reads as its parsed tree.
    mensagem.ordem = lerMensagem(linha);
    mensagem.texto = compacto(mensagem.ordem);
  }
  return mensagem;
}

Resultado<void> juntarPagina(Resultado<Sentenca> consulta, std::vector<MensagemDaPagina>& pagina) {
  if (!consulta) return falha(consulta.error());
  for (;;) {
    auto linha = consulta->proxima();
    if (!linha) return falha(linha.error());
    if (!*linha) return {};
    pagina.push_back(lerDaPagina(*consulta, pagina.size()));
  }
}

// The page in message order, stably, as one JSON text.
std::string emOrdem(std::vector<MensagemDaPagina>& pagina) {
  std::ranges::sort(pagina, [](const MensagemDaPagina& a, const MensagemDaPagina& b) {
    const int ordem = compararMensagens(a.ordem, b.ordem);
    return ordem != 0 ? ordem < 0 : a.posicao < b.posicao;
  });
  std::string lista = "[";
  for (const auto& mensagem : pagina) {
    if (lista.size() > 1) lista.push_back(',');
    lista += mensagem.texto;
  }
  lista.push_back(']');
  return lista;
}

}  // namespace

Resultado<std::optional<std::string>> textoDaMensagem(Conexao& conexao, const std::string& chave) {
  auto consulta = conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM " FROM messages WHERE key = ?1", {chave});
  if (!consulta) return falha(consulta.error());
  auto linha = consulta->proxima();
  if (!linha) return falha(linha.error());
  if (!*linha) return std::optional<std::string>();
  return std::optional<std::string>(lerDaPagina(*consulta, 0).texto);
}

Resultado<std::string> mensagens(Contexto& contexto, const Chamada& chamada) {
  const std::string& conversa = argTexto(chamada, "conversa");
  const auto antesDe = argInteiroOuNulo(chamada, "antesDe");
  const auto pedido = argInteiroOuNulo(chamada, "limite");
  const std::int64_t limite = pedido ? std::clamp(*pedido, std::int64_t{1}, paginaMaxima) : paginaPadrao;
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<std::string> {
    std::vector<MensagemDaPagina> pagina;
    if (antesDe) {
      auto feito = juntarPagina(conexao.preparar(sql::paginaAntesDe, {conversa, *antesDe, limite}), pagina);
      if (!feito) return falha(feito.error());
    } else {
      auto feito = juntarPagina(conexao.preparar(sql::paginaMaisNova, {conversa, limite}), pagina);
      if (!feito) return falha(feito.error());
      feito = juntarPagina(conexao.preparar(sql::semId, {conversa}), pagina);
      if (!feito) return falha(feito.error());
    }
    return emOrdem(pagina);
  });
}

Resultado<std::string> mensagensAoRedor(Contexto& contexto, const Chamada& chamada) {
  const std::string& conversa = argTexto(chamada, "conversa");
  const std::int64_t id = argInteiro(chamada, "id");
  const std::int64_t limite = std::clamp(argInteiro(chamada, "limite"), std::int64_t{1}, paginaMaxima);
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<std::string> {
    std::vector<MensagemDaPagina> pagina;
    auto feito = juntarPagina(conexao.preparar(sql::paginaAntesDe, {conversa, id, limite}), pagina);
    if (!feito) return falha(feito.error());
    feito = juntarPagina(conexao.preparar(sql::aMensagem, {conversa, id}), pagina);
    if (!feito) return falha(feito.error());
    feito = juntarPagina(conexao.preparar(sql::paginaDepoisDe, {conversa, id, limite}), pagina);
    if (!feito) return falha(feito.error());
    return emOrdem(pagina);
  });
}

Resultado<std::string> buscarMensagens(Contexto& contexto, const Chamada& chamada) {
  const auto frase = fraseDaBusca(argTexto(chamada, "termo"));
  if (!frase) return std::string("[]");
  const auto conversa = argTextoOuNulo(chamada, "conversa");
  const std::int64_t antesDe = argInteiroOuNulo(chamada, "antesDe").value_or(INT64_MAX);
  const auto pedido = argInteiroOuNulo(chamada, "limite");
  const std::int64_t limite = pedido ? std::clamp(*pedido, std::int64_t{1}, maximoDaBusca) : paginaDaBusca;
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<std::string> {
    std::string lista = "[";
    const auto juntar = [&](Resultado<Sentenca> consulta) -> Resultado<void> {
      if (!consulta) return falha(consulta.error());
      for (;;) {
        auto linha = consulta->proxima();
        if (!linha) return falha(linha.error());
        if (!*linha) return {};
        if (lista.size() > 1) lista.push_back(',');
        escreverMensagem(*consulta, 0, lista);
      }
    };
    if (!conversa) {
      if (auto feito = juntar(conexao.preparar(sql::buscaNoIndice, {*frase, antesDe, limite})); !feito)
        return falha(feito.error());
    } else {
      // Walking the hits newest first and keeping the conversation's would cost every newer hit of the others: a
      // common word in a small conversation means the whole index. The hits and the conversation's ids meet instead.
      // Newest first, the index steps through a hit in a tenth of a microsecond but takes about a hundred to start
      // again from an id; the conversation's index does both in a few.
      const auto ids =
          idsEmComum(conexao, {sql::idsDaBusca, *frase, 1000}, {sql::idsDaConversa, *conversa, 16}, antesDe, limite);
      if (!ids) return falha(ids.error());
      for (const std::int64_t id : *ids)
        if (auto feito = juntar(conexao.preparar(sql::mensagemPorId, {id})); !feito) return falha(feito.error());
    }
    lista.push_back(']');
    return lista;
  });
}

Resultado<Json> buscar(Contexto& contexto, const Chamada& chamada) {
  const std::string padrao = padraoDeBusca(argTexto(chamada, "termo"));
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    // Walking the id index newest first answers a common term after a few rows, but pays a table look-up per entry,
    // which makes a term found nowhere cost about 1.4 times a sequential scan. So the index is walked only over the
    // newest part of the store (a fiftieth of its rows, estimated by the highest rowid), and what is still missing
    // comes from one sequential scan of the older rows. Every id in the newest part is above every older one, so
    // the two pieces together are exactly the single query's answer in its order.
    std::optional<std::int64_t> limiar;
    {
      auto tamanho = conexao.preparar("SELECT MAX(rowid) FROM messages");
      if (!tamanho) return falha(tamanho.error());
      auto linha = tamanho->proxima();
      if (!linha) return falha(linha.error());
      const std::int64_t recentes = std::max<std::int64_t>(1, tamanho->inteiroOuNulo(0).value_or(0) / 50);
      auto corte = conexao.preparar("SELECT id FROM messages WHERE id IS NOT NULL ORDER BY id DESC LIMIT 1 OFFSET ?1",
                                    {recentes - 1});
      if (!corte) return falha(corte.error());
      auto achado = corte->proxima();
      if (!achado) return falha(achado.error());
      if (*achado) limiar = corte->inteiro(0);
    }
    if (!limiar) {
      // Fewer ids than the newest part holds: the index walk is short whatever the term.
      return listaDeMensagens(conexao.preparar(sql::buscaCurta, {padrao, resultadosDaBusca}));
    }
    Json lista = Json::array();
    auto feito = juntarMensagens(conexao.preparar(sql::buscaRecente, {padrao, *limiar, resultadosDaBusca}), lista);
    if (!feito) return falha(feito.error());
    const auto faltam = resultadosDaBusca - static_cast<std::int64_t>(lista.size());
    if (faltam == 0) return lista;
    feito = juntarMensagens(conexao.preparar(sql::buscaAntiga, {padrao, *limiar, faltam}), lista);
    if (!feito) return falha(feito.error());
    return lista;
  });
}

Resultado<Json> comMidia(Contexto& contexto, const Chamada&) {
  return contexto.estado.comBanco([&](Conexao& conexao) {
    return listaDeMensagens(conexao.preparar("SELECT " DZ_COLUNAS_DA_MENSAGEM
                                             " FROM messages WHERE id IS NOT NULL AND deleted_at IS NULL\n"
                                             "AND type IN ('IMAGE','VIDEO','AUDIO','DOCUMENT') "
                                             "ORDER BY id DESC LIMIT ?1",
                                             {limiteDeMidia}));
  });
}

Resultado<Json> usuarios(Contexto& contexto, const Chamada&) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto consulta = conexao.preparar("SELECT data FROM users");
    if (!consulta) return falha(consulta.error());
    Json lista = Json::array();
    for (;;) {
      auto linha = consulta->proxima();
      if (!linha) return falha(linha.error());
      if (!*linha) return lista;
      Json usuario = Json::parse(consulta->texto(0), nullptr, /*allow_exceptions=*/false);
      if (!usuario.is_discarded()) lista.push_back(std::move(usuario));
    }
  });
}

Resultado<Json> totalNaoLidas(Contexto& contexto, const Chamada&) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto consulta = conexao.preparar(
        "SELECT COALESCE(SUM(unread_count), 0) FROM conversations WHERE is_archived = 0 AND is_muted = 0");
    if (!consulta) return falha(consulta.error());
    if (auto linha = consulta->proxima(); !linha) return falha(linha.error());
    return consulta->inteiro(0);
  });
}

Resultado<Json> estadoLer(Contexto& contexto, const Chamada& chamada) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto consulta = conexao.preparar("SELECT value FROM sync_state WHERE key = ?1", {argTexto(chamada, "chave")});
    if (!consulta) return falha(consulta.error());
    auto linha = consulta->proxima();
    if (!linha) return falha(linha.error());
    if (!*linha || consulta->nula(0)) return nullptr;
    return consulta->texto(0);
  });
}

Resultado<Json> estadoGravar(Contexto& contexto, const Chamada& chamada) {
  return contexto.estado.comBanco([&](Conexao& conexao) -> Resultado<Json> {
    auto feito = conexao.executar(
        "INSERT INTO sync_state (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {argTexto(chamada, "chave"), argTextoOuNulo(chamada, "valor")});
    if (!feito) return falha(feito.error());
    return nullptr;
  });
}

}  // namespace dz::store
