// One typed function per host command. The client core calls these, never command names; each answer is checked
// here, once, as it enters the page.
import {
  type ArquivoLocal,
  comoConversa,
  comoConversas,
  lista as comoLista,
  comoMensagens,
  comoUsuario,
  ehObjeto,
  type Mensagem,
  type Pedido,
  type Registro,
  textoCheio,
  type Usuario,
} from "../registros";
import { chamar, enviarAoHost } from "./transporte";

export type { ArquivoLocal, Pedido } from "../registros";

export interface Preferencias {
  abrirEscondido: boolean;
  fecharEsconde: boolean;
  iconeBandeja: boolean;
}

export interface Aparelho {
  deviceId: string;
  deviceName: string;
  sistema: string;
}

// Desktop and device.
export const aparelho = () => chamar<Aparelho>("aparelho");
export const cofreLer = (nome: string) => chamar<string | null>("cofre_ler", { nome });
export const cofreGravar = (nome: string, valor: string) => chamar<null>("cofre_gravar", { nome, valor });
export const cofreApagar = (nome: string) => chamar<null>("cofre_apagar", { nome });
export const preferencias = () => chamar<Preferencias>("preferencias");
export const gravarPreferencias = (prefs: Preferencias) => chamar<null>("gravar_preferencias", { prefs });
export const abreComOSistema = () => chamar<boolean>("abre_com_o_sistema");
export const definirAbrirComOSistema = (ligar: boolean) => chamar<null>("definir_abrir_com_o_sistema", { ligar });
export const selo = (total: number) => chamar<null>("selo", { total });
export const sairDoApp = () => chamar<null>("sair_do_app");

// Files.
export const salvarArquivo = (url: string | null, local: string | null, caminho: string) =>
  chamar<null>("salvar_arquivo", { url, local, caminho });
export const salvarEmDownloads = (url: string, nome: string) => chamar<string>("salvar_em_downloads", { url, nome });
export const abrirArquivo = (url: string | null, local: string | null, nome: string, id: string) =>
  chamar<null>("abrir_arquivo", { url, local, nome, id });
export const mostrarNaPasta = (caminho: string) => chamar<null>("mostrar_na_pasta", { caminho });

// Media cache.
export const midiaLocais = (pedidos: Pedido[]) => chamar<Record<string, ArquivoLocal>>("midia_locais", { pedidos });
export const midiaBaixar = (pedidos: Pedido[]) => chamar<Record<string, ArquivoLocal>>("midia_baixar", { pedidos });
export const midiaPreparar = (origem: string, id: string, mime: string, limite: number) =>
  chamar<number>("midia_preparar", { origem, id, mime, limite });
export const midiaReceber = (id: string, mime: string, miniatura: boolean, bytes: Blob | ArrayBuffer) =>
  enviarAoHost("midia_receber", bytes, {
    "x-id": id,
    "x-mime": mime,
    "x-miniatura": miniatura ? "1" : "0",
  }) as Promise<number>;
export const midiaSubir = (
  id: string,
  mime: string,
  miniatura: boolean,
  url: string,
  metodo: string,
  cabecalhos: Record<string, string>,
) => chamar<null>("midia_subir", { id, mime, miniatura, url, metodo, cabecalhos });
export const midiaAdotar = (de: string, para: string, mime: string) => chamar<null>("midia_adotar", { de, para, mime });
export const midiaApagar = (ids: string[]) => chamar<null>("midia_apagar", { ids });
export const midiaFaxina = () => chamar<number>("midia_faxina");

// Local store.

/** What an ingest did: see `ingerir`. */
export interface ResultadoDaIngestao {
  /** Conversations of every message the batch changed. */
  conversas: string[];
  /** Per conversation, the highest new message id from someone else, for the delivery receipt. */
  entregar: [string, number][];
  /** Conversations the batch refers to that the store does not have. */
  faltando: string[];
  /** New messages worth a notification. */
  novas: Mensagem[];
  /** With `janela`: the stored records the batch changed in that conversation, and the keys of rows it removed. */
  registros: Mensagem[] | null;
  removidas: string[];
}

function comoResultadoDaIngestao(valor: unknown): ResultadoDaIngestao {
  const r = ehObjeto(valor) ? valor : {};
  const entregar: [string, number][] = [];
  for (const par of comoLista(r.entregar)) {
    const [conversa, id] = comoLista(par);
    if (textoCheio(conversa) && typeof id === "number") entregar.push([conversa, id]);
  }
  return {
    conversas: comoLista(r.conversas).filter(textoCheio),
    entregar,
    faltando: comoLista(r.faltando).filter(textoCheio),
    novas: comoMensagens(r.novas),
    registros: Array.isArray(r.registros) ? comoMensagens(r.registros) : null,
    removidas: comoLista(r.removidas).filter(textoCheio),
  };
}

const texto = (valor: unknown): string | null => (typeof valor === "string" ? valor : null);
const inteiro = (valor: unknown): number => (typeof valor === "number" ? valor : 0);

export const bancoAbrir = (usuario: string) => chamar<unknown>("banco_abrir", { usuario }).then(() => undefined);
export const bancoApagar = (usuario: string) => chamar<unknown>("banco_apagar", { usuario }).then(() => undefined);
/**
 * Stores server messages. `aberta` is the conversation the user is reading (only while the window has the focus);
 * `janela` the one whose messages are on screen, whose changed records the answer then carries.
 */
export const ingerir = (msgs: readonly Registro[], eu: string, aberta: string | null, fonte: string, janela?: string) =>
  chamar<unknown>(
    "ingerir",
    janela === undefined ? { msgs, eu, aberta, fonte } : { msgs, eu, aberta, fonte, janela },
  ).then(comoResultadoDaIngestao);
/** What a conversation write stored among the messages: see `gravarConversas`. */
export interface MensagensDasConversas {
  /** Conversations whose messages the latest messages the records carried changed. */
  conversas: string[];
  /** The stored records of those changed in `janela`, and the keys of rows removed there. */
  registros: Mensagem[];
  removidas: string[];
}

function comoMensagensDasConversas(valor: unknown): MensagensDasConversas | null {
  if (!ehObjeto(valor)) return null;
  return {
    conversas: comoLista(valor.conversas).filter(textoCheio),
    registros: comoMensagens(valor.registros),
    removidas: comoLista(valor.removidas).filter(textoCheio),
  };
}

/**
 * Stores conversation records, with the latest message each carries. With `janela`, the conversation whose
 * messages are on screen, the answer tells what those latest messages changed; without it the answer is null.
 */
export const gravarConversas = (lista: readonly Registro[], janela?: string) =>
  chamar<unknown>("gravar_conversas", janela === undefined ? { lista } : { lista, janela }).then(
    comoMensagensDasConversas,
  );
export const inserirLocal = (mensagem: Mensagem) =>
  chamar<unknown>("inserir_local", { mensagem }).then(() => undefined);
export const statusLocal = (chave: string, status: string | null) =>
  chamar<unknown>("status_local", { chave, status }).then(() => undefined);
export const removerLocal = (chave: string) => chamar<unknown>("remover_local", { chave }).then(() => undefined);
/** The own unsent rows of every conversation, oldest first. */
export const pendentes = () => chamar<unknown>("pendentes").then(comoMensagens);
export const apagada = (conversa: string, id: number, escopo: string, quando: string) =>
  chamar<unknown>("apagada", { conversa, id, escopo, quando }).then(() => undefined);
/** Answers the message's conversation, or null when the store does not have it. */
export const reacoes = (id: number, lista: unknown) => chamar<unknown>("reacoes", { id, reacoes: lista }).then(texto);
export const ajustarConversa = (id: string, patch: Registro) =>
  chamar<unknown>("ajustar_conversa", { id, patch }).then(() => undefined);
export const minhaLeitura = (conversa: string, ate: number, eu: string) =>
  chamar<unknown>("minha_leitura", { conversa, ate, eu }).then(() => undefined);
export const marcarSaida = (ids: readonly string[], quando: string) =>
  chamar<unknown>("marcar_saida", { ids, quando }).then(() => undefined);
export const limparAte = (conversa: string, ate: number) =>
  chamar<unknown>("limpar_ate", { conversa, ate }).then(() => undefined);
/** The whole list, pinned first, then by latest activity; null when the answer was no list. */
export const conversas = () => chamar<unknown>("conversas").then(comoConversas);
export const conversasPorId = (ids: readonly string[]) =>
  chamar<unknown>("conversas_por_id", { ids }).then(comoConversas);
export const conversa = (id: string) => chamar<unknown>("conversa", { id }).then(comoConversa);
/** Oldest first: the newest `limite` server messages (and the unsent ones), or the `limite` before `antesDe`. */
export const mensagens = (conversaId: string, antesDe: number | null, limite: number | null) =>
  chamar<unknown>("mensagens", { conversa: conversaId, antesDe, limite }).then(comoMensagens);
export const buscar = (termo: string) => chamar<unknown>("buscar", { termo }).then(comoMensagens);
/** Narrows a search over the whole history: one conversation, hits older than a server id, a page size (1 to 100). */
export interface FiltroDaBusca {
  conversa?: string;
  antesDe?: number;
  limite?: number;
}
/**
 * Messages holding `termo` anywhere (case and accents ignored), newest first by server id; a term under three
 * characters finds nothing. The next page passes the smallest id answered as `antesDe`.
 */
export const buscarMensagens = (termo: string, filtro: FiltroDaBusca = {}) =>
  chamar<unknown>("buscar_mensagens", {
    termo,
    conversa: filtro.conversa ?? null,
    antesDe: filtro.antesDe ?? null,
    limite: filtro.limite ?? null,
  }).then(comoMensagens);
/** In message order: the `limite` messages before message `id`, that message, and the `limite` after it. */
export const mensagensAoRedor = (conversaId: string, id: number, limite: number) =>
  chamar<unknown>("mensagens_ao_redor", { conversa: conversaId, id, limite }).then(comoMensagens);
export const comMidia = () => chamar<unknown>("com_midia").then(comoMensagens);
export const usuarios = () =>
  chamar<unknown>("usuarios").then((valor) =>
    comoLista(valor)
      .map(comoUsuario)
      .filter((u): u is Usuario => u !== null),
  );
export const totalNaoLidas = () => chamar<unknown>("total_nao_lidas").then(inteiro);
export const estadoLer = (chave: string) => chamar<unknown>("estado_ler", { chave }).then(texto);
export const estadoGravar = (chave: string, valor: string | null) =>
  chamar<unknown>("estado_gravar", { chave, valor }).then(() => undefined);

// History archives.
/** 43 characters of URL-safe base64: the key the QR code carries to the phone. */
export const novaChaveHistorico = () => chamar<string>("nova_chave_historico");
/** What the import wrote: message records and conversations added. */
export interface ResultadoDaImportacao {
  mensagens: number;
  conversas: number;
}
export const importarHistorico = (chave: string, url: string, eu: string) =>
  chamar<ResultadoDaImportacao>("importar_historico", { chave, url, eu });
