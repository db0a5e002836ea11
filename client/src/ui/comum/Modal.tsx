import { type ReactNode, useId, useRef } from "react";
import { useCamada } from "./camadas";
import { Icone } from "./Icone";

export interface PropsDoModal {
  titulo: string;
  onFechar: () => void;
  largura?: number;
  children: ReactNode;
}

/**
 * The shell every dialog uses. It closes only through `onFechar`: backdrop press, Escape or the close button. Escape
 * belongs to the layer stack, which gives it to the topmost layer only.
 */
export function Modal({ titulo, onFechar, largura = 460, children }: PropsDoModal) {
  const idDoTitulo = useId();
  const caixa = useRef<HTMLDivElement>(null);
  useCamada("dialogo", true, onFechar, [caixa]);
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
