// The composers' drafts for the whole app run: what the user typed in each conversation (outside edit mode) and
// the text last known to be on the server, so a draft is saved only when it differs from it. They survive
// switching conversations, not a restart (the server keeps its own copy).
import { salvarRascunho } from "../../core/envio/operacoes";

const digitados = new Map<string, string>();
const salvos = new Map<string, string>();

/** The text a composer opens with; a draft from the server counts as already saved. */
export function textoAoAbrir(conversa: string, doServidor: string | null | undefined): string {
  const doServidorTexto = typeof doServidor === "string" ? doServidor : null;
  if (doServidorTexto !== null && !salvos.has(conversa)) salvos.set(conversa, doServidorTexto);
  return digitados.get(conversa) ?? doServidorTexto ?? "";
}

/** The locally typed draft, empty when none. */
export function digitado(conversa: string): string {
  return digitados.get(conversa) ?? "";
}

export function guardarDigitado(conversa: string, texto: string): void {
  digitados.set(conversa, texto);
}

/** After a send: the typed draft and the saved record go; no request is made. */
export function esquecerRascunho(conversa: string): void {
  digitados.delete(conversa);
  salvos.delete(conversa);
}

/**
 * Saves the draft on the server unless the server already has that text (or has nothing and the text is blank).
 * A failed save is forgotten, so the next change tries again.
 */
export async function salvarSeMudou(conversa: string, texto: string): Promise<void> {
  const salvo = salvos.get(conversa);
  if (salvo === undefined ? texto.trim() === "" : salvo === texto) return;
  salvos.set(conversa, texto);
  const deuCerto = await salvarRascunho(conversa, texto);
  if (!deuCerto && salvos.get(conversa) === texto) salvos.delete(conversa);
}
