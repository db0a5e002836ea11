import { type CSSProperties, type MouseEvent, type ReactNode, useRef, type WheelEvent } from "react";
import { Icone } from "../comum/Icone";
import {
  arrastado,
  type Enquadre,
  INTEIRA,
  type InicioDoArrasto,
  PASSO_DA_RODA,
  ZOOM_DO_DUPLO_CLIQUE,
  zoomPor,
} from "./zoom";

interface Props {
  video: boolean;
  fonte: string | null;
  previa: string | null;
  /** The picture's width over its height when known: the box keeps that shape before the picture arrives. */
  proporcao: number | null;
  enquadre: Enquadre;
  carregada: boolean;
  falhou: boolean;
  anterior: (() => void) | null;
  proxima: (() => void) | null;
  /** Several items: the side arrows show. */
  varios: boolean;
  aoEnquadrar: (mudar: (e: Enquadre) => Enquadre) => void;
  aoCarregar: () => void;
  aoFalhar: () => void;
  aoFechar: () => void;
}

// Media and controls are not the bare stage: a click on them never closes the viewer.
const NAO_E_O_PALCO = ".visor-midia, button, video";

/** The middle band: the photo (zoomed and panned) or the video, the failure text, and the side arrows. */
export function Palco(p: Props) {
  const arrasto = useRef<InicioDoArrasto | null>(null);
  const foto = !p.video;
  const ampliada = p.enquadre.zoom > 1;

  const aoRodar = (e: WheelEvent) => {
    if (!foto || p.falhou || e.deltaY === 0) return;
    p.aoEnquadrar((atual) => zoomPor(atual, e.deltaY < 0 ? PASSO_DA_RODA : 1 / PASSO_DA_RODA));
  };
  const aoPressionar = (e: MouseEvent) => {
    if (!foto || !ampliada || e.button !== 0) return;
    e.preventDefault();
    arrasto.current = { px: e.clientX, py: e.clientY, x: p.enquadre.x, y: p.enquadre.y };
  };
  const aoMover = (e: MouseEvent) => {
    const inicio = arrasto.current;
    if (inicio !== null) p.aoEnquadrar((atual) => arrastado(atual, inicio, e.clientX, e.clientY));
  };
  const soltar = () => {
    arrasto.current = null;
  };
  const aoClicar = (e: MouseEvent) => {
    if (p.enquadre.zoom !== 1) return;
    if (e.target instanceof Element && e.target.closest(NAO_E_O_PALCO)) return;
    p.aoFechar();
  };
  const aoDuploClique = (e: MouseEvent) => {
    if (!foto || !(e.target instanceof Element) || !e.target.closest(".visor-foto")) return;
    p.aoEnquadrar((atual) => (atual.zoom > 1 ? INTEIRA : { ...INTEIRA, zoom: ZOOM_DO_DUPLO_CLIQUE }));
  };

  let conteudo: ReactNode;
  if (p.falhou || p.fonte === null) {
    conteudo = (
      <div className="visor-falha" data-teste="visor-falha">
        <Icone nome="alerta" tamanho={34} />
        <span>Esta {p.video ? "mídia" : "foto"} não está mais disponível no servidor.</span>
      </div>
    );
  } else if (p.video) {
    conteudo = (
      // biome-ignore lint/a11y/useMediaCaption: the sender's video comes without captions
      <video
        key={p.fonte}
        // Sized like a photo's box from the clip's shape, so a small clip is drawn as large as the stage allows.
        className={`visor-midia visor-video${p.proporcao === null ? "" : " com-proporcao"}`}
        style={p.proporcao === null ? undefined : ({ "--proporcao": String(p.proporcao) } as CSSProperties)}
        src={p.fonte}
        poster={p.previa ?? undefined}
        controls
        autoPlay
        // A source set after the click that opened the viewer (the in-memory copy) may not start by itself.
        onLoadedData={(e) => e.currentTarget.play().catch(() => {})}
        onError={p.aoFalhar}
      />
    );
  } else {
    const { zoom, x, y } = p.enquadre;
    conteudo = (
      <div
        className={`visor-caixa${p.proporcao === null ? "" : " com-proporcao"}`}
        style={{
          transform: `scale(${zoom}) translate(${x}px, ${y}px)`,
          ...(p.proporcao === null ? {} : { "--proporcao": String(p.proporcao) }),
        }}
      >
        {!p.carregada && p.previa !== null && (
          <img className="visor-midia visor-previa" src={p.previa} alt="" draggable={false} />
        )}
        <img
          key={p.fonte}
          className={`visor-midia visor-foto${p.carregada ? " carregada" : ""}`}
          src={p.fonte}
          alt=""
          draggable={false}
          onLoad={p.aoCarregar}
          onError={p.aoFalhar}
        />
        {!p.carregada && <span className="visor-girando" data-teste="visor-carregando" />}
      </div>
    );
  }

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: pointer gestures on the picture; every one has a key too
    // biome-ignore lint/a11y/useKeyWithClickEvents: Escape closes, as a click on the bare stage does
    <div
      className={`visor-palco${foto && ampliada ? " ampliada" : ""}`}
      data-teste="visor-palco"
      onWheel={aoRodar}
      onMouseDown={aoPressionar}
      onMouseMove={aoMover}
      onMouseUp={soltar}
      onMouseLeave={soltar}
      onClick={aoClicar}
      onDoubleClick={aoDuploClique}
    >
      {conteudo}
      {p.varios && (
        <>
          <button
            type="button"
            className="visor-seta visor-anterior"
            title="Anterior (←)"
            aria-label="Anterior"
            disabled={p.anterior === null}
            onClick={p.anterior ?? undefined}
          >
            <Icone nome="voltar" tamanho={24} />
          </button>
          <button
            type="button"
            className="visor-seta visor-proxima"
            title="Próxima (→)"
            aria-label="Próxima"
            disabled={p.proxima === null}
            onClick={p.proxima ?? undefined}
          >
            <Icone nome="seta" tamanho={24} />
          </button>
        </>
      )}
    </div>
  );
}
