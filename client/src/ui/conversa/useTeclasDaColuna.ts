// The message column from the keyboard: one tab stop. Entering it lands on the message last walked to (else the
// newest drawn one); ↑ ↓ Home End walk the drawn messages and the column scrolls to follow, which draws more at the
// ends; Escape goes to the composer; Tab leaves the column whichever control inside it holds the keyboard.
import { type FocusEvent, type KeyboardEvent, type RefObject, useCallback, useRef } from "react";
import { emCamadaQuePrende } from "../comum/camadas";
import { tabulaveis } from "../comum/foco";

const MENSAGEM = '[role="article"]';

const mensagensEm = (coluna: HTMLElement) => [...coluna.querySelectorAll<HTMLElement>(MENSAGEM)];

/** Which message a key moves to among `total`, from `atual` (-1: none yet), or null when the key is not the walk's. */
function passoNaColuna(tecla: string, atual: number, total: number): number | null {
  if (total === 0) return null;
  const ultima = total - 1;
  if (atual < 0) return tecla === "Home" ? 0 : ultima;
  switch (tecla) {
    case "ArrowDown":
      return Math.min(ultima, atual + 1);
    case "ArrowUp":
      return Math.max(0, atual - 1);
    case "Home":
      return 0;
    case "End":
      return ultima;
    default:
      return null;
  }
}

// Scrolling the walked-to message into view brings the column near its drawn edge, where it draws (or loads) more.
function focar(alvo: HTMLElement | undefined): void {
  if (alvo === undefined) return;
  alvo.focus({ preventScroll: true });
  alvo.scrollIntoView({ block: "nearest" });
}

export interface TeclasDaColuna {
  aoTeclar: (evento: KeyboardEvent<HTMLElement>) => void;
  aoFocar: (evento: FocusEvent<HTMLElement>) => void;
}

export function useTeclasDaColuna(coluna: RefObject<HTMLElement | null>): TeclasDaColuna {
  const ultima = useRef<string | null>(null);

  const aoFocar = useCallback(
    (evento: FocusEvent<HTMLElement>) => {
      const el = coluna.current;
      if (el === null) return;
      const alvo = evento.target as HTMLElement;
      if (alvo.matches(MENSAGEM)) {
        ultima.current = alvo.getAttribute("data-mensagem");
        return;
      }
      // The column, or a control inside it reached by Tab from outside it, hands the keyboard on to a message; a
      // control the pointer pressed keeps it, and so does one inside an open menu.
      const deFora = !(evento.relatedTarget instanceof Node && el.contains(evento.relatedTarget));
      const pelaTecla = alvo !== el && deFora && alvo.matches(":focus-visible") && !emCamadaQuePrende(alvo);
      if (alvo !== el && !pelaTecla) return;
      const lista = mensagensEm(el);
      const volta = lista.find((m) => m.getAttribute("data-mensagem") === ultima.current);
      const destino = volta ?? lista[lista.length - 1];
      focar(destino);
    },
    [coluna],
  );

  const aoTeclar = useCallback(
    (evento: KeyboardEvent<HTMLElement>) => {
      const el = coluna.current;
      if (el === null || evento.altKey || evento.ctrlKey || evento.metaKey) return;
      const alvo = evento.target as HTMLElement;
      const naMensagem = alvo === el || alvo.matches(MENSAGEM);
      if (evento.key === "Tab" && !emCamadaQuePrende(alvo)) {
        // Past every control inside the column, to the next stop outside it.
        const todas = tabulaveis(document.body);
        const fora = todas.filter((e) => !el.contains(e) || e === el);
        const aqui = fora.indexOf(el);
        const destino = evento.shiftKey ? fora[aqui - 1] : fora[aqui + 1];
        if (destino === undefined) return;
        evento.preventDefault();
        destino.focus();
        return;
      }
      if (evento.key === "Tab") return;
      if (evento.key === "Escape" && naMensagem) {
        const campo = el.closest(".conversa")?.querySelector<HTMLTextAreaElement>("textarea");
        if (campo) {
          evento.preventDefault();
          campo.focus();
        }
        return;
      }
      if (!naMensagem) return;
      const lista = mensagensEm(el);
      const passo = passoNaColuna(evento.key, lista.indexOf(alvo), lista.length);
      if (passo === null) return;
      evento.preventDefault();
      focar(lista[passo]);
    },
    [coluna],
  );

  return { aoTeclar, aoFocar };
}
