// The column draws its newest rows first and the older loaded ones a few at a time above them, each step its own
// interruptible render: a long history never holds the page in one long draw, and opening shows the newest page
// without waiting for the rows above the screen.
import { startTransition, useEffect, useState } from "react";

/** Rows drawn at once when the column first fills: more than a tall window shows. */
export const PRIMEIROS = 24;
/** Rows added above per step. */
export const LOTE = 15;

/** The first drawn row, by key, and how many rows from the end it stood, for when that row goes away. */
export interface Topo {
  chave: string;
  doFim: number;
}

/**
 * Index of the first row to draw. Anchored by key, so rows read in above (older pages) wait for their steps and
 * rows arriving at the end are drawn at once.
 */
export function inicioDoDesenho(itens: readonly { chave: string }[], topo: Topo | null): number {
  const recente = Math.max(0, itens.length - PRIMEIROS);
  if (topo === null) return recente;
  const i = itens.findIndex((item) => item.chave === topo.chave);
  return i >= 0 ? i : Math.min(recente, Math.max(0, itens.length - topo.doFim));
}

/** The first row after one more step up from `inicio`. */
export function topoDoPasso(itens: readonly { chave: string }[], inicio: number): Topo | null {
  const i = Math.max(0, inicio - LOTE);
  const item = itens[i];
  return item === undefined ? null : { chave: item.chave, doFim: itens.length - i };
}

/** The index from which `itens` are drawn now; it moves up one step after each draw until all are drawn. */
export function useDesenhoGradual(itens: readonly { chave: string }[]): number {
  const [topo, setTopo] = useState<Topo | null>(null);
  const inicio = inicioDoDesenho(itens, topo);
  useEffect(() => {
    if (inicio === 0) return;
    const proximo = topoDoPasso(itens, inicio);
    startTransition(() => setTopo(proximo));
  }, [itens, inicio]);
  return inicio;
}
