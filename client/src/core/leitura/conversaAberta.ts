// What the conversation view asks of the server besides the message operations: announcing which conversation is
// open, and pages of its history that the store does not hold yet. Each page goes into the store like any server
// copy, and the view rereads it from there.
import { constantes } from "../comum/estado";
import { api } from "../conexao/api";
import { emitirTempoReal } from "../conexao/tempoReal";
import { receberMensagens } from "./sincronizacao";

/** Tells the server which conversation the user is looking at (null: none); dropped while disconnected. */
export function anunciarConversaAberta(conversa: string | null): void {
  emitirTempoReal("conversation:open", { conversationId: conversa });
}

/**
 * Fetches one page of the conversation (the newest, or the one before `antesDe`) into the store, and answers
 * whether the server holds older messages still. Fails with the server's error.
 */
export async function buscarPagina(conversa: string, antesDe: number | null = null): Promise<boolean> {
  const consulta = antesDe === null ? { limit: constantes.pagina } : { limit: constantes.pagina, beforeId: antesDe };
  const pagina = await api.conversas.mensagens(conversa, consulta);
  await receberMensagens(Array.isArray(pagina?.messages) ? pagina.messages : [], "page");
  return pagina?.hasMore !== false;
}
