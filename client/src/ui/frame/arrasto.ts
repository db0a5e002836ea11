// Window drag regions: any element with the class "arrastavel" is one. Pressing the primary button on it (not on a
// control inside it) hands the move to the window manager, which needs the press's screen position and button.
import { useEffect } from "react";
import { diagnosticarEm } from "../../core/comum/diagnostico";
import { arrastarJanela } from "../../core/comum/sistema";

const CONTROLES = "button, input, textarea, select, a, [role='button'], [contenteditable='true'], .nao-arrasta";

export function aoPressionar(evento: MouseEvent): void {
  if (evento.button !== 0 || evento.detail > 1) return;
  const alvo = evento.target instanceof Element ? evento.target : null;
  if (!alvo?.closest(".arrastavel") || alvo.closest(CONTROLES)) return;
  evento.preventDefault();
  arrastarJanela(evento.screenX, evento.screenY, evento.button + 1).catch(diagnosticarEm("mover a janela"));
}

/** Listens once, for the whole page, so every screen only marks its regions with the class. */
export function useRegioesDeArrasto(): void {
  useEffect(() => {
    document.addEventListener("mousedown", aoPressionar);
    return () => document.removeEventListener("mousedown", aoPressionar);
  }, []);
}
