// The column as a list of items: day separators, the unread divider and the messages with their grouping. Pure, so
// the whole layout of a page is one loop over the loaded messages.
import type { Mensagem } from "../../registros";
import { lerMomento, type Momento, rotuloDoDia } from "../../texto/formatos";

const DIA_MS = 86_400_000;

/** One day of the column, drawn as a block under its pill. */
export interface Dia {
  /**
   * The block's key: the day's date, not its first loaded message as the separator's key is, so that older messages
   * read into the top of the day leave the block, and every row drawn in it, standing.
   */
  chave: string;
  rotulo: string;
}

// Every item knows its day, so a window of rows that begins inside a day still draws that day's block.
export type Item =
  | { tipo: "dia"; chave: string; dia: Dia }
  | { tipo: "divisor"; chave: string; dia: Dia }
  | { tipo: "mensagem"; chave: string; mensagem: Mensagem; inicio: boolean; dia: Dia };

const CONTINUA_MS = 5 * 60_000;

const idDe = (m: Mensagem | undefined): number | null => (typeof m?.id === "number" ? m.id : null);
const momento = (m: Mensagem): Momento => (m.createdAt as Momento | null | undefined) ?? "";

interface Tempo {
  /** `createdAt` in milliseconds (NaN when unreadable). */
  ms: number;
  /** The local midnight of `createdAt`, null when unreadable. */
  meiaNoite: number | null;
}

// Records are kept across rereads while unchanged, so each date is read once rather than on every draw.
const tempos = new WeakMap<Mensagem, Tempo>();

function tempoDe(m: Mensagem): Tempo {
  let tempo = tempos.get(m);
  if (tempo === undefined) {
    const data = lerMomento(momento(m));
    tempo = {
      ms: Date.parse(String(m.createdAt)),
      meiaNoite: data === null ? null : new Date(data.getFullYear(), data.getMonth(), data.getDate()).getTime(),
    };
    tempos.set(m, tempo);
  }
  return tempo;
}

/** Same as `diasEntre` of the two `createdAt` being 0, from the read dates. */
function mesmoDia(a: Mensagem, b: Mensagem): boolean {
  const da = tempoDe(a).meiaNoite;
  const db = tempoDe(b).meiaNoite;
  return da === null || db === null || Math.round((db - da) / DIA_MS) === 0;
}

/** Whether `m` goes on in the bubble group of `anterior`: same sender, same day, under five minutes apart. */
export function continua(anterior: Mensagem, m: Mensagem): boolean {
  if (anterior.type === "SYSTEM" || m.type === "SYSTEM" || anterior.senderId !== m.senderId) return false;
  const intervalo = tempoDe(m).ms - tempoDe(anterior).ms;
  return Math.abs(intervalo) < CONTINUA_MS && mesmoDia(anterior, m);
}

/** The key a row is drawn and found by: the store key, else the server id. */
export function chaveDa(m: Mensagem, i: number): string {
  return typeof m.key === "string" && m.key !== "" ? m.key : idDe(m) !== null ? `id:${m.id}` : `i:${i}`;
}

/**
 * `ancora` is the read position fixed when the view opened (null: no divider). The divider goes before the first
 * message of someone else above it whose previous message is not above it too.
 */
export function itensDaColuna(
  mensagens: readonly Mensagem[],
  ancora: number | null,
  eu: string,
  agora: number = Date.now(),
): Item[] {
  const itens: Item[] = [];
  let divisor = false;
  let dia: Dia = { chave: "", rotulo: "" };
  // Dates out of order (a sender's clock) can bring a day back further down: its second block gets a key of its own.
  const vezes = new Map<string, number>();
  mensagens.forEach((m, i) => {
    const anterior = mensagens[i - 1];
    const novoDia = anterior === undefined || !mesmoDia(anterior, m);
    const chave = chaveDa(m, i);
    if (novoDia) {
      const data = tempoDe(m).meiaNoite;
      const base = data === null ? `dia:${chave}` : `dia:${data}`;
      const vez = (vezes.get(base) ?? 0) + 1;
      vezes.set(base, vez);
      dia = { chave: vez === 1 ? base : `${base}:${vez}`, rotulo: rotuloDoDia(momento(m), agora) };
      itens.push({ tipo: "dia", chave: `dia:${chave}`, dia });
    }
    const id = idDe(m);
    const idAnterior = idDe(anterior);
    if (
      !divisor &&
      ancora !== null &&
      id !== null &&
      m.senderId !== eu &&
      id > ancora &&
      (idAnterior === null || idAnterior <= ancora)
    ) {
      divisor = true;
      itens.push({ tipo: "divisor", chave: "divisor", dia });
    }
    itens.push({
      tipo: "mensagem",
      chave,
      mensagem: m,
      inicio: novoDia || anterior === undefined || !continua(anterior, m),
      dia,
    });
  });
  return itens;
}

/** Loaded messages of others above the read position: the jump button's counter. */
export function novasDosOutros(mensagens: readonly Mensagem[], lida: number, eu: string): number {
  let n = 0;
  for (const m of mensagens) {
    const id = idDe(m);
    if (id !== null && m.senderId !== eu && id > lida) n += 1;
  }
  return n;
}

/** The highest server id among loaded messages of others, or null. */
export function maiorDosOutros(mensagens: readonly Mensagem[], eu: string): number | null {
  let maior: number | null = null;
  for (const m of mensagens) {
    const id = idDe(m);
    if (id !== null && m.senderId !== eu && (maior === null || id > maior)) maior = id;
  }
  return maior;
}
