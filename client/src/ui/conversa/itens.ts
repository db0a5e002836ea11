// The column as a list of items: day separators, the unread divider and the messages with their grouping. Pure, so
// the whole layout of a page is one loop over the loaded messages.
import type { Registro } from "../../host/comandos";
import { diasEntre, type Momento, rotuloDoDia } from "../texto/formatos";

export type Item =
  | { tipo: "dia"; chave: string; rotulo: string }
  | { tipo: "divisor"; chave: string }
  | { tipo: "mensagem"; chave: string; mensagem: Registro; inicio: boolean };

const CONTINUA_MS = 5 * 60_000;

const idDe = (m: Registro | undefined): number | null => (typeof m?.id === "number" ? m.id : null);
const momento = (m: Registro): Momento => (m.createdAt as Momento | null | undefined) ?? "";

/** Whether `m` goes on in the bubble group of `anterior`: same sender, same day, under five minutes apart. */
export function continua(anterior: Registro, m: Registro): boolean {
  if (anterior.type === "SYSTEM" || m.type === "SYSTEM" || anterior.senderId !== m.senderId) return false;
  const intervalo = Date.parse(String(m.createdAt)) - Date.parse(String(anterior.createdAt));
  return Math.abs(intervalo) < CONTINUA_MS && diasEntre(momento(anterior), momento(m)) === 0;
}

/** The key a row is drawn and found by: the store key, else the server id. */
export function chaveDa(m: Registro, i: number): string {
  return typeof m.key === "string" && m.key !== "" ? m.key : idDe(m) !== null ? `id:${m.id}` : `i:${i}`;
}

/**
 * `ancora` is the read position fixed when the view opened (null: no divider). The divider goes before the first
 * message of someone else above it whose previous message is not above it too.
 */
export function itensDaColuna(
  mensagens: readonly Registro[],
  ancora: number | null,
  eu: string,
  agora: number = Date.now(),
): Item[] {
  const itens: Item[] = [];
  let divisor = false;
  mensagens.forEach((m, i) => {
    const anterior = mensagens[i - 1];
    const novoDia = anterior === undefined || diasEntre(momento(anterior), momento(m)) !== 0;
    const chave = chaveDa(m, i);
    if (novoDia) itens.push({ tipo: "dia", chave: `dia:${chave}`, rotulo: rotuloDoDia(momento(m), agora) });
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
      itens.push({ tipo: "divisor", chave: "divisor" });
    }
    itens.push({
      tipo: "mensagem",
      chave,
      mensagem: m,
      inicio: novoDia || anterior === undefined || !continua(anterior, m),
    });
  });
  return itens;
}

/** Loaded messages of others above the read position: the jump button's counter. */
export function novasDosOutros(mensagens: readonly Registro[], lida: number, eu: string): number {
  let n = 0;
  for (const m of mensagens) {
    const id = idDe(m);
    if (id !== null && m.senderId !== eu && id > lida) n += 1;
  }
  return n;
}

/** The highest server id among loaded messages of others, or null. */
export function maiorDosOutros(mensagens: readonly Registro[], eu: string): number | null {
  let maior: number | null = null;
  for (const m of mensagens) {
    const id = idDe(m);
    if (id !== null && m.senderId !== eu && (maior === null || id > maior)) maior = id;
  }
  return maior;
}
