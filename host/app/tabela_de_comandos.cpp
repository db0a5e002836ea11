/*
 * Builds the list that ties each command name to its argument names and types, its mode and the
 * function that serves it. The handlers come from the vault, desktop, arquivos, midia and store
 * namespaces, and none of them runs while the list is built; their addresses are only stored in
 * the rows. A row fills one of three handler slots: the plain positional one, iniciar or
 * executarEmTexto. The code keeps no state of its own, so what commands share lives behind the
 * handlers and not in this table.
 */
#include "app/tabela_de_comandos.hpp"

#include "base/despachante.hpp"
#include "desktop/inicio_com_o_sistema.hpp"
#include "desktop/preferencias.hpp"
#include "desktop/sair.hpp"
#include "desktop/selo.hpp"
#include "files/baixar_bytes.hpp"
#include "files/comandos_de_arquivos.hpp"
#include "media/cache.hpp"
#include "media/transferencias.hpp"
#include "store/abertura.hpp"
#include "store/consultas.hpp"
#include "store/historico.hpp"
#include "store/ingestao.hpp"
#include "store/linhas_locais.hpp"
#include "vault/aparelho.hpp"
#include "vault/cofre.hpp"

namespace dz {

namespace {

using namespace tipos;
// Short aliases keep a row on one line. Being declared inside dz, this name hides the global POSIX
// function sync() for unqualified lookups here, so the rows get the mode even if a system header
// brings that function in.
constexpr auto sync = Modo::sincrono;
// Used both by rows with a plain handler, such as midia_preparar and midia_subir, and by the rows
// that set iniciar. The executarEmTexto rows name no mode and take the default that Comando gives.
constexpr auto async = Modo::assincrono;

}  // namespace

// Each call makes a new, independent vector, so a caller may keep or change its copy without
// affecting another. Nothing here compares names: two rows with the same nome would both end up in
// the result, so check for an existing name before adding one.
std::vector<Comando> tabelaDeComandos() {
  // Rows without designators depend on the member order of Comando: name, arguments, mode, plain
  // handler, then the raw-body flag, which only midia_receber sets. A member inserted among these
  // would shift those rows. Rows using iniciar or executarEmTexto need designators to skip the
  // plain handler, and C++ requires these in declaration order. The three baixandoAntes calls do
  // run here, once per table built, and their results are stored in iniciar. They take the command
  // name again as text, so renaming abrir_arquivo, for example, means changing both strings in its
  // row.
  std::vector<Comando> tabela{
      // Device and vault.
      {"aparelho", {}, sync, vault::aparelho},
      {"cofre_ler", {{"nome", texto}}, sync, vault::cofreLer},
      {"cofre_gravar", {{"nome", texto}, {"valor", texto}}, sync, vault::cofreGravar},
      {"cofre_apagar", {{"nome", texto}}, sync, vault::cofreApagar},
      // Desktop.
      {"preferencias", {}, sync, desktop::preferencias},
      {"gravar_preferencias", {{"prefs", desktop::tipoPreferencias}}, sync, desktop::gravarPreferencias},
      {"abre_com_o_sistema", {}, sync, desktop::abreComOSistema},
      {"definir_abrir_com_o_sistema", {{"ligar", booleano}}, sync, desktop::definirAbrirComOSistema},
      {"selo", {{"total", inteiro}}, sync, desktop::selo},
      {"sair_do_app", {}, sync, desktop::sairDoApp},
      // Files.
      {.nome = "salvar_arquivo",
       .argumentos = {{"url", textoOuNulo}, {"local", textoOuNulo}, {"caminho", texto}},
       .modo = async,
       .iniciar = arquivos::baixandoAntes("salvar_arquivo", arquivos::enderecoParaSalvar, arquivos::salvarArquivo)},
      {.nome = "salvar_em_downloads",
       .argumentos = {{"url", texto}, {"nome", texto}},
       .modo = async,
       .iniciar = arquivos::baixandoAntes("salvar_em_downloads", arquivos::enderecoParaDownloads,
                                          arquivos::salvarEmDownloads)},
      {.nome = "abrir_arquivo",
       .argumentos = {{"url", textoOuNulo}, {"local", textoOuNulo}, {"nome", texto}, {"id", texto}},
       .modo = async,
       .iniciar = arquivos::baixandoAntes("abrir_arquivo", arquivos::enderecoParaAbrir, arquivos::abrirArquivo)},
      {"mostrar_na_pasta", {{"caminho", texto}}, sync, arquivos::mostrarNaPasta},
      // Media cache and transfers.
      {"midia_locais", {{"pedidos", midia::tipoPedidos}}, sync, midia::midiaLocais},
      {.nome = "midia_baixar",
       .argumentos = {{"pedidos", midia::tipoPedidos}},
       .modo = async,
       .iniciar = midia::midiaBaixar},
      {"midia_preparar",
       {{"origem", texto}, {"id", texto}, {"mime", texto}, {"limite", inteiro}},
       async,
       midia::midiaPreparar},
      {"midia_receber",
       {},
       sync,
       midia::midiaReceber,
       /*corpoBruto=*/true},
      {"midia_subir",
       {{"id", texto},
        {"mime", texto},
        {"miniatura", booleano},
        {"url", texto},
        {"metodo", texto},
        {"cabecalhos", objetoDeTextos}},
       async,
       midia::midiaSubir},
      {"midia_adotar", {{"de", texto}, {"para", texto}, {"mime", texto}}, sync, midia::midiaAdotar},
      {"midia_apagar", {{"ids", listaDeTextos}}, sync, midia::midiaApagar},
      {"midia_faxina", {}, sync, midia::midiaFaxina},
      // Local store.
      {"banco_abrir", {{"usuario", texto}}, sync, store::bancoAbrir},
      {"banco_apagar", {{"usuario", texto}}, sync, store::bancoApagar},
      {.nome = "ingerir",
       .argumentos =
           {{"msgs", lista}, {"eu", texto}, {"aberta", textoOuNulo}, {"fonte", texto}, {"janela", textoOuNulo}},
       .executarEmTexto = store::ingerirEmTexto},
      {.nome = "gravar_conversas",
       .argumentos = {{"lista", lista}, {"janela", textoOuNulo}},
       .executarEmTexto = store::gravarConversasEmTexto},
      {"inserir_local", {{"mensagem", objeto}}, sync, store::inserirLocal},
      {"status_local", {{"chave", texto}, {"status", textoOuNulo}}, sync, store::statusLocal},
      {"remover_local", {{"chave", texto}}, sync, store::removerLocal},
      {"pendentes", {}, sync, store::pendentes},
      {"apagada", {{"conversa", texto}, {"id", inteiro}, {"escopo", texto}, {"quando", texto}}, sync, store::apagada},
      {"reacoes", {{"id", inteiro}, {"reacoes", qualquer}}, sync, store::reacoes},
      {"ajustar_conversa", {{"id", texto}, {"patch", objeto}}, sync, store::ajustarConversaComando},
      {"minha_leitura", {{"conversa", texto}, {"ate", inteiro}, {"eu", texto}}, sync, store::minhaLeitura},
      {"marcar_saida", {{"ids", listaDeTextos}, {"quando", texto}}, sync, store::marcarSaida},
      {"limpar_ate", {{"conversa", texto}, {"ate", inteiro}}, sync, store::limparAte},
      {.nome = "conversas", .executarEmTexto = store::conversas},
      {.nome = "conversas_por_id", .argumentos = {{"ids", listaDeTextos}}, .executarEmTexto = store::conversasPorId},
      {"conversa", {{"id", texto}}, sync, store::conversa},
      {.nome = "mensagens",
       .argumentos = {{"conversa", texto}, {"antesDe", inteiroOuNulo}, {"limite", inteiroOuNulo}},
       .executarEmTexto = store::mensagens},
      {.nome = "mensagens_ao_redor",
       .argumentos = {{"conversa", texto}, {"id", inteiro}, {"limite", inteiro}},
       .executarEmTexto = store::mensagensAoRedor},
      {"buscar", {{"termo", texto}}, sync, store::buscar},
      {.nome = "buscar_mensagens",
       .argumentos =
           {{"termo", texto}, {"conversa", textoOuNulo}, {"antesDe", inteiroOuNulo}, {"limite", inteiroOuNulo}},
       .executarEmTexto = store::buscarMensagens},
      {"com_midia", {}, sync, store::comMidia},
      {"usuarios", {}, sync, store::usuarios},
      {"total_nao_lidas", {}, sync, store::totalNaoLidas},
      {"estado_ler", {{"chave", texto}}, sync, store::estadoLer},
      {"estado_gravar", {{"chave", texto}, {"valor", textoOuNulo}}, sync, store::estadoGravar},
      // History archives.
      {"nova_chave_historico", {}, sync, store::novaChaveHistorico},
      {.nome = "importar_historico",
       .argumentos = {{"chave", texto}, {"url", texto}, {"eu", texto}},
       .modo = async,
       .iniciar = store::importarHistorico},
  };
  // The local vector is moved or built in place for the caller, so returning it copies no rows.
  // The copying happens earlier, when the braced list fills the vector, because initializer list
  // elements are const; Comando must therefore stay copyable, including whatever its handler slots
  // hold.
  return tabela;
}

}  // namespace dz
