import { useRef } from "react";
import { createPortal } from "react-dom";
import type { Registro } from "../../registros";
import { useCamada } from "../comum/camadas";
import { Icone } from "../comum/Icone";
import { texto } from "./derivados";

/** The view-once media over the whole window; closing it is for good. */
export function VisorUmaVez({ anexo, aoFechar }: { anexo: Registro; aoFechar: () => void }) {
  // Escape closes this layer only: the conversation behind it stays open.
  const caixa = useRef<HTMLDivElement>(null);
  useCamada("visor", true, aoFechar, [caixa]);
  const url = texto(anexo.url);
  const tipo = anexo.type;
  const midia =
    tipo === "VIDEO" ? (
      // biome-ignore lint/a11y/useMediaCaption: the sender's video comes without captions
      <video src={url} autoPlay controls controlsList="nodownload" />
    ) : tipo === "AUDIO" ? (
      // biome-ignore lint/a11y/useMediaCaption: voice notes come without captions
      <audio src={url} autoPlay controls controlsList="nodownload" />
    ) : (
      <img src={url} alt="" draggable={false} />
    );
  return createPortal(
    // biome-ignore lint/a11y/noStaticElementInteractions: a click outside the media closes, as the button does
    // biome-ignore lint/a11y/useKeyWithClickEvents: the close button takes the keyboard
    <div
      ref={caixa}
      className="visor-uma-vez"
      data-teste="visor-uma-vez"
      onClick={(e) => !(e.target instanceof HTMLImageElement || e.target instanceof HTMLMediaElement) && aoFechar()}
      onContextMenu={(e) => e.preventDefault()}
    >
      <button type="button" className="visor-fechar" title="Fechar" aria-label="Fechar">
        <Icone nome="fechar" />
      </button>
      <div className="visor-midia">{midia}</div>
      <small>Visualização única: depois de fechar, não abre de novo.</small>
    </div>,
    document.body,
  );
}
