// Files dragged over the view: the overlay that invites the drop, and the drop itself. Enter and leave events also
// fire for every child the pointer crosses, so the overlay follows a count of them rather than the last one.
import { type DragEvent, useRef, useState } from "react";
import { Icone } from "../comum/Icone";

const comArquivos = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");

export interface Soltura {
  /** Files are being dragged over the view. */
  sobre: boolean;
  eventos: {
    onDragEnter: (e: DragEvent) => void;
    onDragOver: (e: DragEvent) => void;
    onDragLeave: (e: DragEvent) => void;
    onDrop: (e: DragEvent) => void;
  };
}

/** With `bloqueada` (writing blocked here) the view accepts no drop. */
export function useSoltura(bloqueada: boolean, aoSoltar: (arquivos: File[]) => void): Soltura {
  const [sobre, setSobre] = useState(false);
  const profundidade = useRef(0);
  const aceita = (e: DragEvent) => !bloqueada && comArquivos(e);
  return {
    sobre: sobre && !bloqueada,
    eventos: {
      onDragEnter: (e) => {
        if (!aceita(e)) return;
        e.preventDefault();
        profundidade.current++;
        setSobre(true);
      },
      onDragOver: (e) => {
        if (!aceita(e)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = "copy";
      },
      onDragLeave: (e) => {
        if (!aceita(e)) return;
        profundidade.current = Math.max(0, profundidade.current - 1);
        if (profundidade.current === 0) setSobre(false);
      },
      onDrop: (e) => {
        if (!aceita(e)) return;
        e.preventDefault();
        profundidade.current = 0;
        setSobre(false);
        aoSoltar(Array.from(e.dataTransfer.files));
      },
    },
  };
}

export function CamadaDeSoltura() {
  return (
    <div className="soltura" data-teste="soltura">
      <Icone nome="arquivo" tamanho={40} />
      <strong>Solte para mandar nesta conversa</strong>
    </div>
  );
}

export function CamadaPreparando() {
  return (
    <div className="preparando" data-teste="preparando">
      <span className="girando" />
    </div>
  );
}
