import { type ReactNode, useEffect, useId, useRef } from "react";
import { Icone } from "./Icone";

export interface PropsDoModal {
  titulo: string;
  onFechar: () => void;
  largura?: number;
  children: ReactNode;
}

/**
 * Whether `dialogo` is the topmost dialog. A dialog opened over another is rendered after it, never inside it (the
 * glass under a dialog would clip a backdrop nested in it), so the last one in the page is on top.
 */
function noTopo(dialogo: Element | null): boolean {
  const abertos = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return dialogo !== null && abertos[abertos.length - 1] === dialogo;
}

/**
 * The shell every dialog uses. It closes only through `onFechar`: backdrop press, Escape or the close button. One
 * Escape closes only the topmost dialog.
 */
export function Modal({ titulo, onFechar, largura = 460, children }: PropsDoModal) {
  const idDoTitulo = useId();
  const caixa = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const tecla = (evento: KeyboardEvent) => {
      // The dialog that closes marks the key as used: the page may drop that dialog between two listeners of the
      // same key, and the one below, then on top, must not close too.
      if (evento.key !== "Escape" || evento.defaultPrevented || !noTopo(caixa.current)) return;
      evento.preventDefault();
      onFechar();
    };
    window.addEventListener("keydown", tecla);
    return () => window.removeEventListener("keydown", tecla);
  }, [onFechar]);
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the backdrop closes by mouse; Escape closes it by keyboard
    <div
      className="modal-fundo"
      onMouseDown={(evento) => {
        if (evento.target === evento.currentTarget) onFechar();
      }}
    >
      <div
        ref={caixa}
        className="modal vidro"
        role="dialog"
        aria-modal="true"
        aria-labelledby={idDoTitulo}
        style={{ width: `min(${largura}px, calc(100vw - 40px))` }}
      >
        <header className="modal-cabecalho">
          <h2 id={idDoTitulo} className="modal-titulo">
            {titulo}
          </h2>
          <button type="button" className="botao-icone" title="Fechar (Esc)" aria-label="Fechar" onClick={onFechar}>
            <Icone nome="fechar" />
          </button>
        </header>
        <div className="modal-corpo">{children}</div>
      </div>
    </div>
  );
}
