// What a screen reader says for a message: who, when, what, where it stands and who reacted, in one line.
import type { Mensagem, Registro } from "../../registros";
import { formaDaHora, lerMomento, listaDeNomes } from "../../texto/formatos";
import { resumoDaMensagem, type StatusDeEntrega } from "../../texto/mensagens";
import { numero, objeto, texto } from "./derivados";

const ESTADOS: Record<StatusDeEntrega, string> = {
  PENDING: "enviando",
  SENDING: "enviando",
  FAILED: "não enviada",
  SENT: "enviada",
  DELIVERED: "entregue",
  READ: "lida",
};

/** Who the sender is to the reader: "Você" for the user, else the name the message carries. */
export function remetenteDa(m: Mensagem, eu: string): string {
  if (eu !== "" && m.senderId === eu) return "Você";
  return texto(m.senderName) || texto(objeto(m.sender)?.name) || "Alguém";
}

function reacoesDa(m: Mensagem, eu: string, nomes: Readonly<Record<string, string>>): string {
  const lista = Array.isArray(m.reactions) ? m.reactions.map(objeto) : [];
  const partes = lista
    .filter((r): r is Registro => r !== null && texto(r.reaction) !== "")
    .map((r) => {
      const ids = Array.isArray(r.userIds) ? r.userIds.filter((id): id is string => typeof id === "string") : [];
      const quem = ids.map((id) => (id === eu ? "você" : (nomes[id] ?? ""))).filter((n) => n !== "");
      const contagem = Math.max(numero(r.count) ?? 0, ids.length, 1);
      // Who reacted, where their names are known; those left unnamed are counted.
      const outros = contagem - quem.length;
      if (outros > 0) quem.push(outros === 1 ? "mais 1 pessoa" : `mais ${outros} pessoas`);
      return `${texto(r.reaction)} de ${listaDeNomes(quem)}`;
    });
  return partes.length === 0 ? "" : `reações: ${partes.join("; ")}`;
}

export function rotuloDaMensagem(
  m: Mensagem,
  eu: string,
  status: StatusDeEntrega | null,
  nomes: Readonly<Record<string, string>>,
): string {
  const data = lerMomento(m.createdAt as string | null);
  const partes = [remetenteDa(m, eu), data ? formaDaHora(data) : "", resumoDaMensagem(m, eu)];
  if (status !== null) partes.push(ESTADOS[status]);
  partes.push(reacoesDa(m, eu, nomes));
  return partes.filter((p) => p !== "").join(", ");
}
