// The viewer's keys. They are heard on the window in the capture phase, registered when the viewer opens, so they
// run before the frame's shortcuts, which listen in the bubbling phase. Escape is the layer stack's.
import { useEffect, useRef } from "react";
import { PASSO } from "./zoom";

export interface AcoesDasTeclas {
  foto: boolean;
  inteira: () => void;
  zoom: (fator: number) => void;
  passar: (passo: 1 | -1) => void;
  salvar: () => void;
  copiar: () => void;
}

const textoSelecionado = () => (window.getSelection()?.toString() ?? "") !== "";

function consumir(evento: KeyboardEvent): void {
  evento.preventDefault();
  evento.stopPropagation();
}

export function tratarTecla(evento: KeyboardEvent, a: AcoesDasTeclas): void {
  const ctrl = evento.ctrlKey || evento.metaKey;
  const tecla = evento.key;
  if (ctrl && !evento.altKey && tecla.toLowerCase() === "s") {
    consumir(evento);
    a.salvar();
    return;
  }
  if (ctrl && !evento.altKey && tecla.toLowerCase() === "c") {
    // Selected caption text is copied as text, the way the page always copies.
    if (textoSelecionado() || !a.foto) return;
    consumir(evento);
    a.copiar();
    return;
  }
  if (ctrl || evento.altKey) {
    // The conversation behind waits: the frame's shortcuts would switch or cover what is on screen.
    evento.stopPropagation();
    return;
  }
  if (tecla === "ArrowRight" || tecla === "ArrowLeft") {
    consumir(evento);
    a.passar(tecla === "ArrowRight" ? 1 : -1);
    return;
  }
  if (!a.foto) return;
  if (tecla === "+" || tecla === "=") a.zoom(PASSO);
  else if (tecla === "-") a.zoom(1 / PASSO);
  else if (tecla === "0") a.inteira();
  else return;
  consumir(evento);
}

/** Listens while the viewer is open; the handler always sees the latest state. */
export function useTeclas(acoes: AcoesDasTeclas): void {
  const atual = useRef(acoes);
  atual.current = acoes;
  useEffect(() => {
    const ouvir = (evento: KeyboardEvent) => tratarTecla(evento, atual.current);
    window.addEventListener("keydown", ouvir, { capture: true });
    return () => window.removeEventListener("keydown", ouvir, { capture: true });
  }, []);
}
