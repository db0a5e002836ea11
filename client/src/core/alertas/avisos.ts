// Toasts: the short notices every screen and the client core raise. The list lives for the page's life, across
// phases; the frame draws it.
import { criarLoja, useLoja } from "../comum/loja";

export type Tom = "erro" | "ok" | "info";

export interface AcaoDoAviso {
  rotulo: string;
  fazer: () => void;
}

export interface Aviso {
  id: number;
  tom: Tom;
  texto: string;
  acao?: AcaoDoAviso;
}

export const avisos = criarLoja<{ lista: readonly Aviso[] }>({ lista: [] });

/** At most this many toasts show at once; a new one pushes out the oldest. */
const MAXIMO = 4;

let proximoId = 1;
const prazos = new Map<number, ReturnType<typeof setTimeout>>();

/** Shows a toast for `duracao` milliseconds and answers its id. */
export function avisar(tom: Tom, texto: string, duracao = 4200, acao?: AcaoDoAviso): number {
  const aviso: Aviso = acao ? { id: proximoId++, tom, texto, acao } : { id: proximoId++, tom, texto };
  const ficam = avisos.get().lista.slice(-(MAXIMO - 1));
  for (const saiu of avisos.get().lista.slice(0, -(MAXIMO - 1))) pararPrazo(saiu.id);
  avisos.set({ lista: [...ficam, aviso] });
  prazos.set(
    aviso.id,
    setTimeout(() => descartarAviso(aviso.id), duracao),
  );
  return aviso.id;
}

export function descartarAviso(id: number): void {
  pararPrazo(id);
  const lista = avisos.get().lista;
  if (lista.some((a) => a.id === id)) avisos.set({ lista: lista.filter((a) => a.id !== id) });
}

function pararPrazo(id: number): void {
  const prazo = prazos.get(id);
  if (prazo !== undefined) clearTimeout(prazo);
  prazos.delete(id);
}

export function useAvisos(): readonly Aviso[] {
  return useLoja(avisos, (e) => e.lista);
}
