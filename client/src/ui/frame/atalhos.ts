// The frame's keyboard shortcuts. The listener is installed once; it reads the frame's latest state through a ref.
import { type RefObject, useEffect, useRef } from "react";
import { estadoCliente } from "../../core/comum/estado";
import type { Conversa } from "../../registros/conversa";

export interface ContextoDosAtalhos {
  conversas: readonly Conversa[];
  arquivadas: boolean;
  dialogoAberto: boolean;
  campoDeBusca: RefObject<HTMLInputElement | null>;
  alternarPainel: () => void;
  /** Absent while the dialog is not there to open. */
  abrirNovaConversa?: () => void;
  abrirAjustes?: () => void;
}

// Any dialog on screen, the frame's own or one a view opened (the send-files dialog): Escape is the dialog's.
const dialogoNaTela = () => document.querySelector('[role="dialog"][aria-modal="true"]') !== null;

const deTexto = (alvo: EventTarget | null) =>
  alvo instanceof HTMLTextAreaElement || (alvo instanceof HTMLInputElement && alvo.type !== "checkbox");

/** The next or previous conversation of the whole view, in the store's order, stopping at the ends. */
export function vizinha(conversas: readonly Conversa[], arquivadas: boolean, aberta: string | null, passo: 1 | -1) {
  const vista = conversas.filter((c) => (c.isArchived === true) === arquivadas);
  if (vista.length === 0) return null;
  const atual = aberta === null ? -1 : vista.findIndex((c) => c.id === aberta);
  if (atual < 0) return vista[0]?.id ?? null;
  return vista[Math.min(vista.length - 1, Math.max(0, atual + passo))]?.id ?? null;
}

export function tratarTecla(evento: KeyboardEvent, ctx: ContextoDosAtalhos): void {
  const aberta = estadoCliente.get().aberta;
  const ctrl = evento.ctrlKey || evento.metaKey;
  const tecla = evento.key.toLowerCase();
  let feito = false;
  if (ctrl && !evento.altKey && tecla === "k") {
    const campo = ctx.campoDeBusca.current;
    campo?.focus();
    campo?.select();
    feito = true;
  } else if (ctrl && tecla === "n" && ctx.abrirNovaConversa) {
    ctx.abrirNovaConversa();
    feito = true;
  } else if (ctrl && tecla === "," && ctx.abrirAjustes) {
    ctx.abrirAjustes();
    feito = true;
  } else if (ctrl && tecla === "i" && aberta !== null) {
    ctx.alternarPainel();
    feito = true;
  } else if (evento.altKey && !ctrl && (evento.key === "ArrowDown" || evento.key === "ArrowUp")) {
    const id = vizinha(ctx.conversas, ctx.arquivadas, aberta, evento.key === "ArrowDown" ? 1 : -1);
    if (id !== null) {
      estadoCliente.set({ aberta: id });
      feito = true;
    }
  } else if (
    evento.key === "Escape" &&
    // Every layer over the conversation (menus, viewers, dialogs, the info panel, a typed search) took the key
    // first and stopped it: what reaches here is the conversation's.
    !evento.defaultPrevented &&
    !ctx.dialogoAberto &&
    !dialogoNaTela() &&
    !deTexto(evento.target)
  ) {
    estadoCliente.set({ aberta: null });
  }
  if (feito) evento.preventDefault();
}

export function useAtalhos(ctx: ContextoDosAtalhos): void {
  const atual = useRef(ctx);
  atual.current = ctx;
  useEffect(() => {
    const ouvir = (evento: KeyboardEvent) => tratarTecla(evento, atual.current);
    window.addEventListener("keydown", ouvir);
    return () => window.removeEventListener("keydown", ouvir);
  }, []);
}
