// The conversation list as the store answers it, kept while a screen shows it: read once, then again (coalesced,
// and only the entries a change named) whenever `versaoConversas` moves. The reader listens to the state directly,
// so a new message's row is asked for in the same task that stored it, not a frame later.
import { conversasPorId, conversas as lerConversas } from "../../host/comandos";
import type { Conversa } from "../../registros";
import { conversasMudadasDesde, estadoCliente } from "../comum/estado";
import { criarLoja } from "../comum/loja";
import { aoEsquecerConta } from "../comum/memoriaDaConta";
import { criarLeitorDeConversas, type LeitorDeConversas } from "./leitorDeConversas";

export interface ListaDeConversas {
  conversas: readonly Conversa[];
  /** The first read has answered. */
  carregada: boolean;
}

const VAZIA: ListaDeConversas = { conversas: [], carregada: false };

export const listaDeConversas = criarLoja<ListaDeConversas>(VAZIA);

let leitor: LeitorDeConversas | null = null;
let pararDeOuvir: (() => void) | null = null;
let telas = 0;

function parar(): void {
  pararDeOuvir?.();
  leitor?.parar();
  pararDeOuvir = null;
  leitor = null;
}

/** Starts a reader; `ler`: read at once rather than at the next change. */
function iniciar(ler: boolean): void {
  const fonte = {
    todas: lerConversas,
    algumas: conversasPorId,
    versao: () => estadoCliente.get().versaoConversas,
    mudadasDesde: conversasMudadasDesde,
  };
  const novo = criarLeitorDeConversas(fonte, (conversas) => listaDeConversas.set({ conversas, carregada: true }));
  leitor = novo;
  pararDeOuvir = estadoCliente.subscribe((e) => e.versaoConversas, novo.pedir);
  if (ler) novo.pedir();
}

/** Keeps the list up to date until the answered function is called; several screens share one reader. */
export function acompanharConversas(): () => void {
  telas += 1;
  if (leitor === null) iniciar(true);
  let parou = false;
  return () => {
    if (parou) return;
    parou = true;
    telas -= 1;
    if (telas === 0) parar();
  };
}

// The next account starts from an empty list, and no read of this one may land in it. A screen still showing the
// list reads it again at the next change, which is the next account's: the store being deleted is not read.
aoEsquecerConta(() => {
  const seguia = leitor !== null;
  parar();
  listaDeConversas.set(VAZIA);
  if (seguia) iniciar(false);
});
