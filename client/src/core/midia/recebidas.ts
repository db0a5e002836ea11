// Media of received messages onto this computer: what the cache last said it has, downloads started right after
// ingest, fresh addresses for files whose stored address has expired, and the sweep of every stored message whose
// media is still missing. Three maps keep one download per attachment at a time and stop hopeless ones from
// being tried in a loop; they belong to the signed-in account and go at sign-out.
import { comMidia, midiaBaixar } from "../../host/comandos";
import type { ArquivoLocal, Mensagem, Pedido } from "../../registros";
import { marcarMudanca } from "../comum/estado";
import { aoEsquecerConta, geracaoDaConta } from "../comum/memoriaDaConta";
import { api } from "../conexao/api";
import { lerArquivosLocais } from "./locais";

/** An attachment of a stored message, with what locating it again on the server takes. */
interface AnexoRecebido {
  conversa: string;
  /** The message's server id; null for a row of this computer not yet sent. */
  mensagem: number | null;
  pedido: Pedido;
}

const conhecidas = new Map<string, ArquivoLocal>();
const baixando = new Set<string>();
const desistidas = new Set<string>();
const ouvintes = new Set<(entradas: Readonly<Record<string, ArquivoLocal>>) => void>();
let varrendo = false;

// Fresh addresses are asked for around anchors at least this far apart, so one page of PAGINA covers several.
const DISTANCIA_ENTRE_ANCORAS = 20;
const MAXIMO_DE_ANCORAS = 40;
const PAGINA = 50;

const texto = (valor: unknown): string | null => (typeof valor === "string" && valor !== "" ? valor : null);

/**
 * The cache's request for an attachment; null for one without a text id, which the cache cannot name. A missing
 * MIME type only costs the cached file its proper extension.
 */
export function pedidoDoAnexo(anexo: unknown): Pedido | null {
  if (typeof anexo !== "object" || anexo === null) return null;
  const a = anexo as Record<string, unknown>;
  const id = texto(a.id);
  if (id === null) return null;
  return {
    id,
    url: texto(a.url),
    thumbnailUrl: texto(a.thumbnailUrl),
    mimeType: texto(a.mimeType) ?? "application/octet-stream",
  };
}

function anexosDe(mensagens: readonly Mensagem[]): AnexoRecebido[] {
  const anexos: AnexoRecebido[] = [];
  for (const m of mensagens) {
    if (m.deletedAt || !Array.isArray(m.attachments)) continue;
    const mensagem = typeof m.id === "number" ? m.id : null;
    for (const anexo of m.attachments) {
      const pedido = pedidoDoAnexo(anexo);
      if (pedido !== null) anexos.push({ conversa: m.conversationId, mensagem, pedido });
    }
  }
  return anexos;
}

const temArquivo = (id: string): boolean => (conhecidas.get(id)?.arquivo ?? null) !== null;

/** Hears every answer of the cache this module receives; the returned function stops hearing. */
export function aoConhecerMidia(ouvinte: (entradas: Readonly<Record<string, ArquivoLocal>>) => void): () => void {
  ouvintes.add(ouvinte);
  return () => ouvintes.delete(ouvinte);
}

// The cache's answers are numbered as they are asked for and as they come back. A lookup asked before a download
// landed may come back after it (the host works on both at once): its "not here" is older than the file and must
// not hide it, or the picture waits for whatever asks about it next.
let contador = 0;
const comArquivoDesde = new Map<string, number>();

const perguntar = (): number => ++contador;

/** Takes in an answer to a call asked at `perguntadoEm`, leaving out what an answer that came since overtook. */
function conhecer(entradas: Readonly<Record<string, ArquivoLocal>>, perguntadoEm: number): void {
  const chegada = ++contador;
  const aceitas: Record<string, ArquivoLocal> = {};
  for (const [id, entrada] of Object.entries(entradas)) {
    const desde = comArquivoDesde.get(id);
    if (entrada.arquivo === null && desde !== undefined && desde > perguntadoEm) continue;
    if (entrada.arquivo === null) comArquivoDesde.delete(id);
    else if (desde === undefined) comArquivoDesde.set(id, chegada);
    conhecidas.set(id, entrada);
    aceitas[id] = entrada;
  }
  if (Object.keys(aceitas).length === 0) return;
  for (const ouvinte of ouvintes) ouvinte(aceitas);
}

// The window of a conversation shows what a download brought through the listeners above; the version step (with
// an empty change, so nothing is read again) tells everything else that follows the conversation's messages.
function marcarConversas(conversas: Iterable<string>): void {
  const ids = [...new Set(conversas)];
  if (ids.length === 0) return;
  const registros = Object.fromEntries(ids.map((id) => [id, { gravados: [], removidas: [] }]));
  marcarMudanca({ conversas: false, mensagens: ids, registros });
}

/** What the cache has of these messages' attachments. Never fails: a failing host answers empty. */
export async function lerMidiaLocal(mensagens: readonly Mensagem[]): Promise<Record<string, ArquivoLocal>> {
  const pedidos = anexosDe(mensagens).map((a) => a.pedido);
  if (pedidos.length === 0) return {};
  const geracao = geracaoDaConta();
  const perguntadoEm = perguntar();
  let resposta: Record<string, ArquivoLocal>;
  try {
    resposta = await lerArquivosLocais(pedidos);
  } catch {
    return {};
  }
  if (geracao !== geracaoDaConta()) return {};
  conhecer(resposta, perguntadoEm);
  // What is known now answers for each id: a download that overtook this lookup is not undone by it.
  return Object.fromEntries(Object.keys(resposta).map((id) => [id, conhecidas.get(id) as ArquivoLocal]));
}

/** Starts downloading the attachments of just-ingested messages that are not here yet. Returns at once. */
export function baixarMidiaNova(mensagens: readonly Mensagem[]): void {
  const novos = new Map<string, AnexoRecebido>();
  for (const anexo of anexosDe(mensagens)) {
    const { id, url } = anexo.pedido;
    if (url && !temArquivo(id) && !baixando.has(id)) novos.set(id, anexo);
  }
  if (novos.size === 0) return;
  const ids = [...novos.keys()];
  for (const id of ids) baixando.add(id);
  const geracao = geracaoDaConta();
  const perguntadoEm = perguntar();
  midiaBaixar([...novos.values()].map((a) => a.pedido))
    .then((resposta) => {
      if (geracao !== geracaoDaConta()) return;
      conhecer(resposta, perguntadoEm);
      marcarConversas([...novos.values()].map((a) => a.conversa));
    })
    .catch(() => "a download that failed is fetched again with a fresh address when the conversation is shown")
    .finally(() => {
      if (geracao === geracaoDaConta()) for (const id of ids) baixando.delete(id);
    });
}

/** Anchors for the candidates' messages: highest first, each at least the distance from those chosen before. */
export function ancorasDe(ids: readonly number[]): number[] {
  const ancoras: number[] = [];
  for (const id of [...new Set(ids)].sort((a, b) => b - a)) {
    if (ancoras.length === MAXIMO_DE_ANCORAS) break;
    if (ancoras.every((a) => Math.abs(a - id) >= DISTANCIA_ENTRE_ANCORAS)) ancoras.push(id);
  }
  return ancoras;
}

/**
 * Fetches the media of a conversation's messages that is still missing, with fresh addresses from the server. An
 * attachment is given up only when the download still brought nothing after a fresh address, or after the server
 * answered every page without it: a page that could not be fetched (offline, say) leaves its attachments to a
 * later try. Never fails.
 */
export async function buscarMidiaFaltando(conversa: string, mensagens: readonly Mensagem[]): Promise<void> {
  const candidatos = new Map<string, AnexoRecebido>();
  for (const anexo of anexosDe(mensagens)) {
    const { id } = anexo.pedido;
    if (anexo.mensagem === null || temArquivo(id) || desistidas.has(id) || baixando.has(id)) continue;
    candidatos.set(id, anexo);
  }
  if (candidatos.size === 0) return;
  const geracao = geracaoDaConta();
  const frescos = new Map<string, Pedido>();
  let paginasRespondidas = true;
  for (const ancora of ancorasDe([...candidatos.values()].map((a) => a.mensagem as number))) {
    try {
      const pagina = await api.conversas.mensagens(conversa, { around: ancora, limit: PAGINA });
      for (const recebida of Array.isArray(pagina?.messages) ? pagina.messages : []) {
        for (const anexo of Array.isArray(recebida.attachments) ? recebida.attachments : []) {
          const pedido = pedidoDoAnexo(anexo);
          if (pedido !== null && candidatos.has(pedido.id)) frescos.set(pedido.id, pedido);
        }
      }
    } catch {
      paginasRespondidas = false;
    }
    if (geracao !== geracaoDaConta()) return;
  }
  // A message the server no longer hands out (one only the phone kept, brought by its history) has no fresh
  // address; the one it came with may still be good, so it gets one try too.
  const tentados = new Map(frescos);
  for (const [id, { pedido }] of candidatos) if (!tentados.has(id) && pedido.url) tentados.set(id, pedido);
  const pedidos = [...tentados.values()].filter((p) => !temArquivo(p.id) && !baixando.has(p.id));
  if (pedidos.length > 0) {
    for (const p of pedidos) baixando.add(p.id);
    const perguntadoEm = perguntar();
    try {
      const resposta = await midiaBaixar(pedidos);
      if (geracao !== geracaoDaConta()) return;
      conhecer(resposta, perguntadoEm);
    } catch {
      return;
    } finally {
      if (geracao === geracaoDaConta()) for (const p of pedidos) baixando.delete(p.id);
    }
  }
  // Given up: what a fresh address did not bring, and what the server, answering every page, no longer has.
  for (const id of tentados.keys()) {
    if (!temArquivo(id) && (frescos.has(id) || paginasRespondidas)) desistidas.add(id);
  }
  marcarConversas([conversa]);
}

/**
 * Looks for stored messages whose media is still missing and fetches it, one conversation after another. One sweep
 * at a time: a call while one runs does nothing. Never fails.
 */
export async function varrerMidia(): Promise<void> {
  if (varrendo) return;
  varrendo = true;
  const geracao = geracaoDaConta();
  try {
    const comAnexos = await comMidia().catch(() => [] as Mensagem[]);
    if (comAnexos.length === 0 || geracao !== geracaoDaConta()) return;
    const locais = await lerMidiaLocal(comAnexos);
    const faltando = new Map<string, Mensagem[]>();
    for (const m of comAnexos) {
      const falta = anexosDe([m]).some(({ pedido }) => (locais[pedido.id]?.arquivo ?? null) === null);
      if (!falta) continue;
      const daConversa = faltando.get(m.conversationId);
      if (daConversa) daConversa.push(m);
      else faltando.set(m.conversationId, [m]);
    }
    for (const [conversa, daConversa] of faltando) {
      if (geracao !== geracaoDaConta()) return;
      await buscarMidiaFaltando(conversa, daConversa);
    }
  } finally {
    if (geracao === geracaoDaConta()) varrendo = false;
  }
}

/** Empties the three maps (sign-out). */
export function esquecerMidia(): void {
  conhecidas.clear();
  comArquivoDesde.clear();
  baixando.clear();
  desistidas.clear();
  varrendo = false;
}

aoEsquecerConta(esquecerMidia);
