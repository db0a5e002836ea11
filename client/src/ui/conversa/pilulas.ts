// A day's pill sticks to the top of the column while its day scrolls by, and there it lies over the first line of
// the rows passing under it. It shows while the column moves, to tell which day goes by, and fades once the column
// rests; a pill in its own place, where its day begins, is in nobody's way and always shows.
import { type RefObject, useEffect } from "react";

/** How long the column rests before a held pill fades. */
export const PARADA_MS = 1000;

/** Marks the pills held at the top of `vista` (those whose day began above it) as held. */
export function marcarPresas(vista: HTMLElement): void {
  const topo = vista.getBoundingClientRect().top;
  for (const dia of vista.querySelectorAll<HTMLElement>(".dia")) {
    const bloco = dia.parentElement?.getBoundingClientRect();
    dia.classList.toggle("presa", bloco !== undefined && bloco.top < topo);
  }
}

export function usePilulasDoDia(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const vista = ref.current;
    if (!vista) return;
    let relogio: ReturnType<typeof setTimeout> | undefined;
    const parou = () => {
      marcarPresas(vista);
      vista.classList.remove("rolando");
    };
    const rolou = () => {
      vista.classList.add("rolando");
      clearTimeout(relogio);
      relogio = setTimeout(parou, PARADA_MS);
    };
    vista.addEventListener("scroll", rolou, { passive: true });
    return () => {
      clearTimeout(relogio);
      vista.removeEventListener("scroll", rolou);
    };
  }, [ref]);
}
