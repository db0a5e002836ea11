// The window's zoom keys: Ctrl+= (or Ctrl++), Ctrl+- and Ctrl+0, on every screen. Heard on the window in the capture
// phase, installed once at start, so they come before every screen's own keys; the viewer's +, - and 0 without Ctrl
// stay the viewer's.
import { useEffect } from "react";
import { zoomDaJanela } from "../../core/preferencias/zoom";

/** The zoom step a key asks for, or null when it is not a zoom key. */
export function sentidoDoZoom(evento: KeyboardEvent): 1 | -1 | 0 | null {
  if (!(evento.ctrlKey || evento.metaKey) || evento.altKey) return null;
  if (evento.key === "=" || evento.key === "+") return 1;
  if (evento.key === "-") return -1;
  if (evento.key === "0" || evento.code === "Digit0" || evento.code === "Numpad0") return 0;
  return null;
}

export function useZoomDaJanela(): void {
  useEffect(() => {
    const ouvir = (evento: KeyboardEvent) => {
      const sentido = sentidoDoZoom(evento);
      if (sentido === null) return;
      evento.preventDefault();
      evento.stopPropagation();
      void zoomDaJanela(sentido);
    };
    window.addEventListener("keydown", ouvir, { capture: true });
    return () => window.removeEventListener("keydown", ouvir, { capture: true });
  }, []);
}
