// What a screen reader says for a row: the name first, then what is new, then the latest message and its time.
import type { Conversa } from "../../registros/conversa";
import { horaNaLista, type Momento } from "../../texto/formatos";
import { previaDaConversa } from "../../texto/mensagens";

export function rotuloDaLinha(c: Conversa, eu: string): string {
  const partes = [c.title || "Conversa"];
  const naoLidas = c.unreadCount ?? 0;
  if (naoLidas > 0) partes.push(naoLidas === 1 ? "1 mensagem não lida" : `${naoLidas} mensagens não lidas`);
  else if (c.markedUnread) partes.push("marcada como não lida");
  const ultima = c.lastLocal ?? null;
  const previa = c.leftAt && ultima === null ? "Você não participa mais" : previaDaConversa(ultima, c.type, eu);
  if (previa !== "") partes.push(previa);
  const hora = horaNaLista((c.lastLocal?.createdAt as Momento | null | undefined) ?? c.lastActivityAt);
  if (hora !== "") partes.push(hora);
  return partes.join(", ");
}
