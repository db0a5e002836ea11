// The photo's framing in the viewer: a zoom from 1 to 6 and a pan, kept in the picture's own (unscaled) pixels so a
// drag moves the picture exactly with the pointer at any zoom.

export const ZOOM_MAXIMO = 6;
/** The buttons' and keys' step, and the wheel's finer one. */
export const PASSO = 1.4;
export const PASSO_DA_RODA = 1.12;
export const ZOOM_DO_DUPLO_CLIQUE = 2.2;

export interface Enquadre {
  zoom: number;
  x: number;
  y: number;
}

export const INTEIRA: Enquadre = Object.freeze({ zoom: 1, x: 0, y: 0 });

/** Zooms by `fator`, rounded to two decimals and kept within 1..6; back at 1 the picture is centred again. */
export function zoomPor(e: Enquadre, fator: number): Enquadre {
  const zoom = Math.min(ZOOM_MAXIMO, Math.max(1, Math.round(e.zoom * fator * 100) / 100));
  return zoom === 1 ? INTEIRA : { ...e, zoom };
}

/** Where a drag began: the pointer's position and the pan at that moment. */
export interface InicioDoArrasto {
  px: number;
  py: number;
  x: number;
  y: number;
}

/** The pan while dragging: where it began plus the pointer's movement, shrunk by the zoom. */
export function arrastado(e: Enquadre, inicio: InicioDoArrasto, px: number, py: number): Enquadre {
  return { ...e, x: inicio.x + (px - inicio.px) / e.zoom, y: inicio.y + (py - inicio.py) / e.zoom };
}

export const porcentagem = (e: Enquadre) => `${Math.round(e.zoom * 100)}%`;
