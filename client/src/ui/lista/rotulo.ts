// What a screen reader says for a row: everything the row shows, in the order it shows it (a name must hold the
// visible words in their order, for those who speak to the screen), the unread count said in words.
import type { Conversa } from "../../registros/conversa";
import { horaNaLista, type Momento } from "../../texto/formatos";
import { previaDaConversa } from "../../texto/mensagens";
import { textoDoContador } from "./filtros";

export function rotuloDaLinha(c: Conversa, eu: string, aberta: boolean): string {
  const partes = [c.title || "Conversa"];
  partes.push(horaNaLista((c.lastLocal?.createdAt as Momento | null | undefined) ?? c.lastActivityAt));
  const rascunho = typeof c.draft?.text === "string" ? c.draft.text.trim().replace(/\s+/g, " ") : "";
  const ultima = c.lastLocal ?? null;
  if (!aberta && rascunho !== "") partes.push(`Rascunho: ${rascunho}`);
  else partes.push(c.leftAt && ultima === null ? "Você não participa mais" : previaDaConversa(ultima, c.type, eu));
  const naoLidas = c.unreadCount ?? 0;
  const contador = textoDoContador(naoLidas);
  if (naoLidas > 0) partes.push(naoLidas === 1 ? "1 mensagem não lida" : `${contador} mensagens não lidas`);
  else if (c.markedUnread) partes.push("marcada como não lida");
  return partes.filter((p) => p !== "").join(", ");
}
