// The layers over the frame and who gets Escape. Every menu, popover, viewer, dialog, the info panel and a typed
// search registers while it is open; one Escape closes only the topmost layer that takes it, and stops the key there.
// Menus and popovers also close on a press outside them, on a resize, and when any other layer opens over them.
// Dialogs, viewers and menus hold Tab inside their own elements while they are the topmost, and closing one hands the
// keyboard back to whatever held it when it opened.
import { type RefObject, useEffect, useRef } from "react";
import { tabulaveis } from "./foco";

export type Nivel = "busca" | "painel" | "dialogo" | "visor" | "menu";

const ALTURA: Record<Nivel, number> = { busca: 1, painel: 2, dialogo: 3, visor: 4, menu: 5 };

export interface OpcoesDaCamada {
  /** What Escape does to the layer (and, for a menu, every other way it closes). */
  fechar: () => void;
  /** The layer's own elements: a press inside them is no press outside, a text field inside them is its own. */
  dentro?: () => readonly (Element | null | undefined)[];
}

interface Camada extends OpcoesDaCamada {
  nivel: Nivel;
  ordem: number;
  /** What held the keyboard when the layer opened. */
  abridor: Element | null;
}

let pilha: Camada[] = [];
let contador = 0;
let ouvindo = false;
/** The latest element outside every open layer that gave the keyboard away: a layer's opener even when a field inside
 * it took the focus before the layer registered. */
let ultimoFora: Element | null = null;

const deTexto = (alvo: EventTarget | null) =>
  alvo instanceof HTMLTextAreaElement ||
  (alvo instanceof HTMLInputElement && alvo.type !== "checkbox" && alvo.type !== "radio") ||
  (alvo instanceof HTMLElement && alvo.isContentEditable);

const contem = (c: Camada, alvo: EventTarget | null) =>
  alvo instanceof Node && (c.dentro?.() ?? []).some((e) => e?.contains(alvo) === true);

/** The layers from the top down: by kind first, then the latest opened over the older ones. */
function doTopo(): Camada[] {
  return [...pilha].sort((a, b) => ALTURA[b.nivel] - ALTURA[a.nivel] || b.ordem - a.ordem);
}

// The panel and the search lie under the text fields: Escape typed in the composer is the composer's (it drops the
// reply or the edit), not theirs. Everything above them takes the key wherever it was typed.
function aceita(c: Camada, evento: KeyboardEvent): boolean {
  if (ALTURA[c.nivel] > ALTURA.painel) return true;
  return !deTexto(evento.target) || contem(c, evento.target);
}

// The panel and the search sit beside the conversation, not over it: Tab walks out of them freely.
const prende = (c: Camada) => ALTURA[c.nivel] > ALTURA.painel;

/** Tab and Shift+Tab turn round inside the topmost holding layer; from outside it they enter it. */
function prenderTab(evento: KeyboardEvent): void {
  const topo = doTopo().find(prende);
  if (topo === undefined) return;
  const caixas = (topo.dentro?.() ?? []).filter((e): e is Element => e instanceof Element && e.isConnected);
  const paradas = caixas.flatMap((e) => tabulaveis(e));
  if (paradas.length === 0) return;
  const atual = paradas.indexOf(document.activeElement as HTMLElement);
  const dentro = atual >= 0 || caixas.some((c) => c.contains(document.activeElement));
  const ultima = paradas.length - 1;
  if (dentro && atual > 0 && atual < ultima) return;
  if (dentro && atual === 0 && !evento.shiftKey && ultima > 0) return;
  if (dentro && atual === ultima && evento.shiftKey && ultima > 0) return;
  evento.preventDefault();
  const proxima = evento.shiftKey ? (atual <= 0 ? ultima : atual - 1) : atual < 0 || atual === ultima ? 0 : atual + 1;
  paradas[proxima]?.focus();
}

function aoTeclar(evento: KeyboardEvent): void {
  if (evento.key === "Tab" && !evento.ctrlKey && !evento.altKey) {
    prenderTab(evento);
    return;
  }
  if (evento.key !== "Escape" || evento.isComposing) return;
  const topo = doTopo().find((c) => aceita(c, evento));
  if (topo === undefined) return;
  evento.preventDefault();
  evento.stopImmediatePropagation();
  topo.fechar();
}

function menus(): Camada[] {
  return pilha.filter((c) => c.nivel === "menu");
}

function aoPressionar(evento: MouseEvent): void {
  for (const c of menus()) if (!contem(c, evento.target)) c.fechar();
}

function aoRedimensionar(): void {
  for (const c of menus()) c.fechar();
}

function aoDesfocar(evento: FocusEvent): void {
  if (!pilha.some((c) => contem(c, evento.target)) && evento.target instanceof Element) ultimoFora = evento.target;
}

if (typeof window !== "undefined") window.addEventListener("focusout", aoDesfocar, { capture: true });

// Heard on the window in the capture phase, before any screen's own listener, so no layer below sees the key.
function ouvir(): void {
  if (ouvindo) return;
  ouvindo = true;
  window.addEventListener("keydown", aoTeclar, { capture: true });
  window.addEventListener("mousedown", aoPressionar, { capture: true });
  window.addEventListener("resize", aoRedimensionar);
}

/** Whether `alvo` lies in an open dialog, viewer or menu: Tab there is the layer's to move. */
export function emCamadaQuePrende(alvo: EventTarget | null): boolean {
  return pilha.some((c) => prende(c) && contem(c, alvo));
}

/** Puts a layer on the stack; answers the call that takes it off. Opening a layer closes the menus under it. */
export function abrirCamada(nivel: Nivel, opcoes: OpcoesDaCamada): () => void {
  ouvir();
  const camada: Camada = { ...opcoes, nivel, ordem: ++contador, abridor: null };
  // A menu's toggle is one of its own elements and its opener; a field inside a dialog or viewer that took the focus
  // as it opened is not, so those take what held the keyboard before.
  const foco = document.activeElement;
  const dela = nivel !== "menu" && contem(camada, foco);
  camada.abridor = foco !== null && foco !== document.body && !dela ? foco : ultimoFora;
  const cobertos = menus();
  pilha.push(camada);
  for (const c of cobertos) c.fechar();
  return () => {
    // Read before the layer leaves: its elements may still be on the page while it closes.
    const foco = document.activeElement;
    const tinhaOFoco = foco === null || foco === document.body || contem(camada, foco) || !foco.isConnected;
    pilha = pilha.filter((c) => c !== camada);
    if (!prende(camada)) return;
    // A press outside that moved the keyboard elsewhere keeps it there; otherwise the opener gets it back once the
    // layer's elements are gone.
    const abridor = camada.abridor;
    if (!(abridor instanceof HTMLElement) || abridor === document.body) return;
    queueMicrotask(() => {
      const agora = document.activeElement;
      const perdido = agora === null || agora === document.body || !agora.isConnected || contem(camada, agora);
      if (tinhaOFoco && perdido && abridor.isConnected) abridor.focus({ preventScroll: true });
    });
  };
}

/**
 * Keeps a layer on the stack while `aberta` holds. The latest `fechar` is always the one called; `dentro` lists the
 * elements that belong to the layer (a menu's box and the button that toggles it).
 */
export function useCamada(
  nivel: Nivel,
  aberta: boolean,
  fechar: () => void,
  dentro: readonly RefObject<Element | null>[] = [],
): void {
  const atual = useRef({ fechar, dentro });
  atual.current = { fechar, dentro };
  useEffect(() => {
    if (!aberta) return;
    return abrirCamada(nivel, {
      fechar: () => atual.current.fechar(),
      dentro: () => atual.current.dentro.map((r) => r.current),
    });
  }, [nivel, aberta]);
}
