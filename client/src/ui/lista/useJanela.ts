// Only the rows in view (and a few around) are mounted, so thousands of conversations cost what a screenful does.
// Rows have one fixed height, which makes the window a matter of arithmetic.
import { useCallback, useEffect, useRef, useState } from "react";

export const ALTURA_DA_LINHA = 72;
const FOLGA = 6;

export interface Janela {
  /** The first row on screen. */
  primeiro: number;
  inicio: number;
  fim: number;
  rolagem: (elemento: HTMLDivElement | null) => void;
  aoRolar: () => void;
  /** Scrolls the least that brings row `i` wholly into view. */
  mostrar: (i: number) => void;
}

/** `antes` is the height of what sits above the rows inside the scrolling element. */
export function useJanela(total: number, antes: number): Janela {
  const elemento = useRef<HTMLDivElement | null>(null);
  const [topo, setTopo] = useState(0);
  // A layout that reports no height (before the first paint, or without one at all) still shows a screenful.
  const [altura, setAltura] = useState(() => (typeof window === "undefined" ? 800 : window.innerHeight));

  const medir = useCallback(() => {
    const el = elemento.current;
    if (!el) return;
    setTopo(el.scrollTop);
    if (el.clientHeight > 0) setAltura(el.clientHeight);
  }, []);

  const observador = useRef<ResizeObserver | null>(null);
  const rolagem = useCallback(
    (el: HTMLDivElement | null) => {
      observador.current?.disconnect();
      elemento.current = el;
      if (el && typeof ResizeObserver !== "undefined") {
        observador.current = new ResizeObserver(medir);
        observador.current.observe(el);
      }
      medir();
    },
    [medir],
  );
  useEffect(() => () => observador.current?.disconnect(), []);

  // The rows sit `antes` below the top, as the window itself counts them; the window is measured again at once, so
  // a row the keyboard moves to is drawn before it is pointed at.
  const mostrar = useCallback(
    (i: number) => {
      const el = elemento.current;
      if (!el) return;
      const topo = antes + i * ALTURA_DA_LINHA;
      if (topo < el.scrollTop) el.scrollTop = topo;
      else if (topo + ALTURA_DA_LINHA > el.scrollTop + el.clientHeight)
        el.scrollTop = topo + ALTURA_DA_LINHA - el.clientHeight;
      medir();
    },
    [antes, medir],
  );

  const primeiro = Math.floor(Math.max(0, topo - antes) / ALTURA_DA_LINHA);
  const inicio = Math.max(0, primeiro - FOLGA);
  const fim = Math.min(total, primeiro + Math.ceil(altura / ALTURA_DA_LINHA) + FOLGA);
  return { primeiro, inicio, fim, rolagem, aoRolar: medir, mostrar };
}
