// Which elements Tab stops at, in the page's order: what the layers hold the keyboard inside and what the message
// column hands it to when it leaves.
const PARADAS = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"], [contenteditable=""]';

function parada(e: HTMLElement): boolean {
  if (e.tabIndex < 0 || e.matches(":disabled") || e.closest("[inert]") !== null) return false;
  if (e instanceof HTMLInputElement && e.type === "hidden") return false;
  // Nothing drawn, nothing to stop at; a page that lays nothing out (the component tests') counts everything drawn.
  return e.getClientRects().length > 0 || document.documentElement.getClientRects().length === 0;
}

/** The Tab stops inside `raiz` (itself included), in order. */
export function tabulaveis(raiz: Element): HTMLElement[] {
  const todas = [raiz, ...raiz.querySelectorAll(PARADAS)].filter(
    (e): e is HTMLElement => e instanceof HTMLElement && e.matches(PARADAS),
  );
  return todas.filter(parada);
}
