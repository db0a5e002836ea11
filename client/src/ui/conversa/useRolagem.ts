// The column's scrolling: stay at the bottom while the reader is there, keep the message under the reader's eyes
// when an older page lands above it or older rows are drawn above it, and ask for older pages near the top.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import type { Registro } from "../../host/comandos";

const PERTO_DO_FIM = 80;
const PERTO_DO_TOPO = 140;

export interface Rolagem {
  ref: React.RefObject<HTMLDivElement | null>;
  noFim: boolean;
  aoRolar: () => void;
  /** Keeps the reading position across the next change of the loaded messages. */
  guardarPosicao: () => void;
  seguirOFim: () => void;
  descer: () => void;
}

/** `topoDesenhado` is the key of the first drawn row: when it changes, rows were drawn above the reader. */
export function useRolagem(
  lista: readonly Registro[],
  eu: string,
  aoTopo: () => void,
  topoDesenhado?: string,
): Rolagem {
  const ref = useRef<HTMLDivElement | null>(null);
  const guardada = useRef<{ altura: number; topo: number } | null>(null);
  // Scroll height minus scroll top as last seen: what rows drawn above must leave unchanged.
  const doFim = useRef(0);
  const topoAnterior = useRef(topoDesenhado);
  const seguir = useRef(true);
  const ultima = useRef<unknown>(undefined);
  const [noFim, setNoFim] = useState(true);

  useLayoutEffect(() => {
    const el = ref.current;
    // A new message of the user's own at the end brings the column down to it, wherever the reader was.
    const fim = lista[lista.length - 1];
    if (fim !== undefined && fim.key !== ultima.current && ultima.current !== undefined && fim.senderId === eu) {
      seguir.current = true;
    }
    ultima.current = fim?.key ?? null;
    const acima = topoDesenhado !== topoAnterior.current;
    topoAnterior.current = topoDesenhado;
    if (!el) return;
    const posicao = guardada.current;
    if (posicao !== null) {
      guardada.current = null;
      el.scrollTop = posicao.topo + (el.scrollHeight - posicao.altura);
    } else if (seguir.current) {
      el.scrollTop = el.scrollHeight;
    } else if (acima) {
      el.scrollTop = el.scrollHeight - doFim.current;
    }
    doFim.current = el.scrollHeight - el.scrollTop;
  }, [lista, eu, topoDesenhado]);

  // Pictures and late content grow the column after it was drawn: a reader at the bottom stays there.
  useLayoutEffect(() => {
    const conteudo = ref.current?.firstElementChild;
    if (!conteudo || typeof ResizeObserver === "undefined") return;
    const observador = new ResizeObserver(() => {
      const el = ref.current;
      if (el && seguir.current && guardada.current === null) el.scrollTop = el.scrollHeight;
    });
    observador.observe(conteudo);
    return () => observador.disconnect();
  }, []);

  const aoRolar = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    doFim.current = el.scrollHeight - el.scrollTop;
    const perto = el.scrollHeight - el.scrollTop - el.clientHeight < PERTO_DO_FIM;
    seguir.current = perto;
    setNoFim(perto);
    if (el.scrollTop < PERTO_DO_TOPO) aoTopo();
  }, [aoTopo]);

  const guardarPosicao = useCallback(() => {
    const el = ref.current;
    if (el) guardada.current = { altura: el.scrollHeight, topo: el.scrollTop };
  }, []);

  const seguirOFim = useCallback(() => {
    seguir.current = true;
  }, []);

  const descer = useCallback(() => {
    const el = ref.current;
    seguir.current = true;
    el?.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  }, []);

  return { ref, noFim, aoRolar, guardarPosicao, seguirOFim, descer };
}
