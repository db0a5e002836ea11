// The conversation record as the store's list answers it: the server's object with the store's own fields. Only the
// fields the screens read are named; anything else the server sent rides along.
import { ehObjeto } from "./json";
import type { Mensagem } from "./mensagem";

export interface Conversa {
  id: string;
  type?: "DIRECT" | "GROUP" | "CHANNEL" | string;
  title?: string | null;
  avatarUrl?: string | null;
  peerId?: string | null;
  isSaved?: boolean;
  isArchived?: boolean;
  isMuted?: boolean;
  isPinned?: boolean;
  markedUnread?: boolean;
  unreadCount?: number;
  lastActivityAt?: string | null;
  lastLocal?: Mensagem | null;
  draft?: { text?: string | null } | null;
  leftAt?: string | null;
  deliveredUpToId?: number | null;
  readUpToId?: number | null;
  [campo: string]: unknown;
}

export function comoConversa(valor: unknown): Conversa | null {
  return ehObjeto(valor) && typeof valor.id === "string" && valor.id !== "" ? (valor as Conversa) : null;
}

/** Keeps the records that have a text id; an answer that is not a list is no list at all (null). */
export function comoConversas(resposta: unknown): Conversa[] | null {
  if (!Array.isArray(resposta)) return null;
  return resposta.filter((c): c is Conversa => comoConversa(c) !== null);
}
