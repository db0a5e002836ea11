// Selecting a message's text with the mouse is a press, a drag and a release, which the page also reports as a
// click on what lies under both ends: a link, a spoiler, a quote or a photo would then open. A click that ends a
// drag leaving text selected is the selection's, so it stops here, before any of them hears it.
import { type RefObject, useEffect } from "react";

/** How far the pointer may move between press and release for the gesture to still be a click. */
const TOLERANCIA = 4;

export function useSelecaoSemClique(area: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const el = area.current;
    if (el === null) return;
    let inicio: { x: number; y: number } | null = null;
    const pressionar = (evento: MouseEvent) => {
      inicio = evento.button === 0 ? { x: evento.clientX, y: evento.clientY } : null;
    };
    const clicar = (evento: MouseEvent) => {
      const de = inicio;
      inicio = null;
      if (de === null) return;
      const arrastou = Math.hypot(evento.clientX - de.x, evento.clientY - de.y) > TOLERANCIA;
      const selecao = window.getSelection();
      if (!arrastou || selecao === null || selecao.isCollapsed || selecao.toString() === "") return;
      evento.preventDefault();
      evento.stopPropagation();
    };
    el.addEventListener("mousedown", pressionar, { capture: true });
    el.addEventListener("click", clicar, { capture: true });
    return () => {
      el.removeEventListener("mousedown", pressionar, { capture: true });
      el.removeEventListener("click", clicar, { capture: true });
    };
  }, [area]);
}
