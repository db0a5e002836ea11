// The conversation record as the store's list answers it: the server's object with the store's own fields. Only the
// fields the screens read are named; anything else the server sent rides along.
import { ehObjeto, type Tipo, temOsTipos } from "./json";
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

// The fields named above whose kind the screens rely on.
const TIPOS: Record<string, Tipo> = {
  type: "texto",
  title: "texto",
  avatarUrl: "texto",
  peerId: "texto",
  isSaved: "ligado",
  isArchived: "ligado",
  isMuted: "ligado",
  isPinned: "ligado",
  markedUnread: "ligado",
  unreadCount: "inteiro",
  lastActivityAt: "texto",
  lastMessage: "objeto",
  lastLocal: "objeto",
  draft: "objeto",
  leftAt: "texto",
  deliveredUpToId: "inteiro",
  readUpToId: "inteiro",
  members: "lista",
};

/** A conversation record with a text id and its named fields of their kinds; anything else is no conversation. */
export function comoConversa(valor: unknown): Conversa | null {
  if (!ehObjeto(valor) || typeof valor.id !== "string" || valor.id === "") return null;
  return temOsTipos(valor, TIPOS) ? (valor as Conversa) : null;
}

/** Keeps the conversation records; an answer that is not a list is no list at all (null). */
export function comoConversas(resposta: unknown): Conversa[] | null {
  if (!Array.isArray(resposta)) return null;
  return resposta.filter((c): c is Conversa => comoConversa(c) !== null);
}
