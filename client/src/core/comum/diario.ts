// What each move of the version counters touched, so a reader behind by a few moves can catch up on just that:
// the list reads only the entries of the conversations a change named, and the open conversation's window applies
// the records a write handed over instead of reading itself again. Kept short: a reader further behind than this,
// or behind a change that named nothing, reads everything.
import type { Mensagem } from "../../registros";
import { aoEsquecerConta } from "./memoriaDaConta";

/** The messages a write left in one conversation: records as the store now holds them, and keys it removed. */
export interface Alteracao {
  gravados: readonly Mensagem[];
  removidas: readonly string[];
}

interface MudancaDaLista {
  versao: number;
  /** The conversations whose entries changed; null when any may have. */
  conversas: readonly string[] | null;
}

interface MudancaDasMensagens {
  versao: number;
  /** What changed; null when the write did not say, and the window must read itself again. */
  alteracao: Alteracao | null;
}

const GUARDADAS_DA_LISTA = 512;
const GUARDADAS_POR_CONVERSA = 64;
const CONVERSAS_GUARDADAS = 64;

const daLista: MudancaDaLista[] = [];
// In insertion order, so the conversation written longest ago is the first to go.
const dasMensagens = new Map<string, MudancaDasMensagens[]>();

/** Notes one move of `versaoConversas`, from `anterior` to `versao`. */
export function anotarMudancaDaLista(anterior: number, versao: number, conversas: readonly string[] | null): void {
  // A counter set from outside (a fresh state) starts the journal over.
  if (daLista.at(-1)?.versao !== anterior) daLista.length = 0;
  daLista.push({ versao, conversas: conversas && [...conversas] });
  if (daLista.length > GUARDADAS_DA_LISTA) daLista.shift();
}

/** Notes one move of a conversation's message version, from `anterior` to `versao`. */
export function anotarMudancaDeMensagens(
  conversa: string,
  anterior: number,
  versao: number,
  alteracao: Alteracao | null,
): void {
  let mudancas = dasMensagens.get(conversa);
  dasMensagens.delete(conversa);
  if (mudancas === undefined || mudancas.at(-1)?.versao !== anterior) mudancas = [];
  mudancas.push({ versao, alteracao });
  if (mudancas.length > GUARDADAS_POR_CONVERSA) mudancas.shift();
  dasMensagens.set(conversa, mudancas);
  if (dasMensagens.size > CONVERSAS_GUARDADAS) dasMensagens.delete(dasMensagens.keys().next().value as string);
}

/** The moves after `versao` up to `atual`, or null when the journal does not reach back that far. */
function desde<M extends { versao: number }>(mudancas: readonly M[], versao: number, atual: number): M[] | null {
  if (versao === atual) return [];
  const [primeira, ultima] = [mudancas[0], mudancas.at(-1)];
  // The journal must reach from just after `versao` up to now, or something moved the counter without it.
  if (primeira === undefined || primeira.versao > versao + 1 || ultima?.versao !== atual) return null;
  return mudancas.filter((m) => m.versao > versao);
}

/**
 * The conversations whose list entries changed after `versao` of the counter now at `atual`, or null when that is
 * not known (a change named none, or it is too far back) and the whole list must be read.
 */
export function conversasMudadasDesde(versao: number, atual: number): ReadonlySet<string> | null {
  const mudancas = desde(daLista, versao, atual);
  if (mudancas === null) return null;
  const mudadas = new Set<string>();
  for (const mudanca of mudancas) {
    if (mudanca.conversas === null) return null;
    for (const id of mudanca.conversas) mudadas.add(id);
  }
  return mudadas;
}

/**
 * What changed in a conversation's messages after `versao` of its counter now at `atual`, in the order written, or
 * null when some change is not known and the messages must be read again.
 */
export function mensagensMudadasDesde(conversa: string, versao: number, atual: number): Alteracao[] | null {
  const mudancas = desde(dasMensagens.get(conversa) ?? [], versao, atual);
  if (mudancas === null) return null;
  const alteracoes: Alteracao[] = [];
  for (const { alteracao } of mudancas) {
    if (alteracao === null) return null;
    alteracoes.push(alteracao);
  }
  return alteracoes;
}

/** Forgets every change noted (the account signed out). */
export function esquecerDiario(): void {
  daLista.length = 0;
  dasMensagens.clear();
}

aoEsquecerConta(esquecerDiario);
