// The column draws a window of its loaded rows, never all of them: a long history never makes the page lay out
// thousands of bubbles, so paging back costs the same at the 2 000th message as at the 60th. The window is held by the
// keys of its first and last rows, so rows read in above it or arriving below it leave it on what the reader sees.

/** Rows drawn at once when the column first fills: more than a tall window shows. */
export const PRIMEIROS = 24;
/** Rows drawn before the reader scrolls: the first ones, then steps above them up to about a page. */
export const PREENCHIDOS = 60;
/** Rows added per step at either edge. */
export const LOTE = 5;
/** The most rows drawn at once; a step past it lets go of rows at the other edge. */
export const MAXIMO = 100;

interface Linha {
  chave: string;
}

/** An edge row by key, and how many rows from the end it stood, for when that row goes away. */
export interface Borda {
  chave: string;
  doFim: number;
}

export interface Janela {
  /** The first drawn row; null: the newest `PRIMEIROS` rows. */
  topo: Borda | null;
  /** The last drawn row; null: the end, so rows arriving there are drawn at once. */
  base: Borda | null;
}

export const NO_FIM: Janela = Object.freeze({ topo: null, base: null });

export interface Limites {
  /** Index of the first drawn row. */
  inicio: number;
  /** Index after the last drawn row. */
  fim: number;
}

function bordaEm(itens: readonly Linha[], i: number): Borda | null {
  const item = itens[i];
  return item === undefined ? null : { chave: item.chave, doFim: itens.length - i };
}

function lugarDa(itens: readonly Linha[], borda: Borda): number {
  const i = itens.findIndex((item) => item.chave === borda.chave);
  return i >= 0 ? i : itens.length - borda.doFim;
}

const entre = (valor: number, menor: number, maior: number) => Math.min(maior, Math.max(menor, valor));

export function limitesDa(itens: readonly Linha[], janela: Janela): Limites {
  const n = itens.length;
  const fim = janela.base === null ? n : entre(lugarDa(itens, janela.base) + 1, 0, n);
  const recente = Math.max(0, fim - PRIMEIROS);
  if (janela.topo === null) return { inicio: recente, fim };
  const i = itens.findIndex((item) => item.chave === janela.topo?.chave);
  // A first row that went away: the same distance from the end, never fewer than the first rows.
  const inicio = i >= 0 ? Math.min(i, fim) : entre(n - janela.topo.doFim, 0, recente);
  return { inicio, fim };
}

function janelaDe(itens: readonly Linha[], inicio: number, fim: number): Janela {
  return { topo: bordaEm(itens, inicio), base: fim >= itens.length ? null : bordaEm(itens, fim - 1) };
}

/** One step up, letting go of rows at the bottom past the most; null at the first loaded row. */
export function subir(itens: readonly Linha[], { inicio, fim }: Limites): Janela | null {
  if (inicio <= 0) return null;
  const novoInicio = Math.max(0, inicio - LOTE);
  return janelaDe(itens, novoInicio, Math.min(fim, novoInicio + MAXIMO));
}

/** One step down, letting go of rows at the top past the most; null at the last loaded row. */
export function descer(itens: readonly Linha[], { inicio, fim }: Limites): Janela | null {
  if (fim >= itens.length) return null;
  const novoFim = Math.min(itens.length, fim + LOTE);
  return janelaDe(itens, Math.max(inicio, novoFim - MAXIMO), novoFim);
}

/** The window with row `i` in its middle. */
export function emVoltaDe(itens: readonly Linha[], i: number): Janela {
  const inicio = entre(i - MAXIMO / 2, 0, Math.max(0, itens.length - MAXIMO));
  return janelaDe(itens, inicio, Math.min(itens.length, inicio + MAXIMO));
}

/** At the end with more than the most drawn (messages kept arriving): the newest `MAXIMO` rows; else null. */
export function aparar(itens: readonly Linha[], janela: Janela, { inicio, fim }: Limites): Janela | null {
  if (janela.base !== null || fim - inicio <= MAXIMO + LOTE) return null;
  return { topo: bordaEm(itens, fim - MAXIMO), base: null };
}
