// The sticker packs the user can send from and the recently sent stickers. Both start from local storage, so the
// panel has something to show before (or without) the server; the packs are then refreshed from the server.

import { ehObjeto as objeto, textoCheio } from "../../registros";
import { gravarGuardadoJson, lerGuardadoJson } from "../comum/guardadoLocal";
import { criarLoja, useLoja } from "../comum/loja";
import { geracaoDaConta } from "../comum/memoriaDaConta";
import { api } from "../conexao/api";
import type { Figurinha } from "../envio/caixaDeSaida";

export type { Figurinha } from "../envio/caixaDeSaida";

export interface Pacote {
  id: string;
  title: string;
  coverUrl: string | null;
  kind: string | null;
  installed: boolean;
  mine: boolean;
  stickers: readonly Figurinha[];
}

export interface EstadoDasFigurinhas {
  pacotes: readonly Pacote[];
  /** Newest first. */
  recentes: readonly Figurinha[];
  /** Whether the packs came from the server in this run. */
  carregado: boolean;
}

export const CHAVE_DOS_PACOTES = "figurinhas.pacotes";
export const CHAVE_DOS_RECENTES = "figurinhas.recentes";
export const MAXIMO_DE_RECENTES = 24;

const textoOuNulo = (v: unknown): string | null => (typeof v === "string" ? v : null);

function comoFigurinha(v: unknown): Figurinha | null {
  if (!objeto(v) || !textoCheio(v.packId) || !textoCheio(v.stickerId)) return null;
  return {
    packId: v.packId,
    stickerId: v.stickerId,
    url: textoOuNulo(v.url),
    emoji: textoOuNulo(v.emoji),
    animated: v.animated === true,
  };
}

function comoFigurinhas(v: unknown): Figurinha[] {
  return (Array.isArray(v) ? v : []).map(comoFigurinha).filter((f): f is Figurinha => f !== null);
}

function comoPacote(v: unknown): Pacote | null {
  if (!objeto(v) || !textoCheio(v.id)) return null;
  return {
    id: v.id,
    title: typeof v.title === "string" ? v.title : "",
    coverUrl: textoOuNulo(v.coverUrl),
    kind: textoOuNulo(v.kind),
    installed: v.installed === true,
    mine: v.mine === true,
    stickers: comoFigurinhas(v.stickers),
  };
}

function comoPacotes(v: unknown): Pacote[] {
  return (Array.isArray(v) ? v : []).map(comoPacote).filter((p): p is Pacote => p !== null);
}

export const figurinhas = criarLoja<EstadoDasFigurinhas>({
  pacotes: comoPacotes(lerGuardadoJson(CHAVE_DOS_PACOTES)),
  recentes: comoFigurinhas(lerGuardadoJson(CHAVE_DOS_RECENTES)).slice(0, MAXIMO_DE_RECENTES),
  carregado: false,
});

/** Reads one selected value of the sticker store; the selector must return a value held in it. */
export function useFigurinhas<S>(seletor: (estado: EstadoDasFigurinhas) => S): S {
  return useLoja(figurinhas, seletor);
}

/** Packs the panel offers: those with stickers, other people's user-made ones only when installed. */
export function pacotesVisiveis(pacotes: readonly Pacote[]): Pacote[] {
  return pacotes.filter((p) => p.stickers.length > 0 && (p.kind !== "user" || p.installed || p.mine));
}

let pedido: Promise<void> | null = null;

/**
 * Loads the packs from the server: once per run, or again when forced (each opening of the sticker panel). Calls
 * made while a request runs share it. A failure keeps the packs already known.
 */
export function carregarFigurinhas(forcar = false): Promise<void> {
  if (pedido !== null) return pedido;
  if (figurinhas.get().carregado && !forcar) return Promise.resolve();
  pedido = (async () => {
    const conta = geracaoDaConta();
    try {
      const resposta: unknown = await api.figurinhas();
      // The packs of an account signed out meanwhile are not the next one's.
      if (conta !== geracaoDaConta() || !objeto(resposta) || !Array.isArray(resposta.packs)) return;
      const pacotes = comoPacotes(resposta.packs);
      gravarGuardadoJson(CHAVE_DOS_PACOTES, pacotes);
      figurinhas.set({ pacotes, carregado: true });
    } catch {
      // The packs read from local storage stay.
    } finally {
      pedido = null;
    }
  })();
  return pedido;
}

/** Puts a sent sticker at the head of the recent ones, once, keeping at most 24. */
export function lembrarFigurinha(figurinha: Figurinha): void {
  const nova = comoFigurinha(figurinha);
  if (nova === null) return;
  const recentes = [
    nova,
    ...figurinhas.get().recentes.filter((f) => f.packId !== nova.packId || f.stickerId !== nova.stickerId),
  ].slice(0, MAXIMO_DE_RECENTES);
  gravarGuardadoJson(CHAVE_DOS_RECENTES, recentes);
  figurinhas.set({ recentes });
}
