// The message record as the store keeps it and the server sends it. Only the fields the client reads are named;
// anything else the server sent rides along and goes back to the store unchanged.
import { ehObjeto, lista, type Tipo, temOsTipos } from "./json";

/** One attachment as the server describes it, or as the outbox describes a file not yet uploaded. */
export interface Anexo {
  id?: string | null;
  url?: string | null;
  thumbnailUrl?: string | null;
  mimeType?: string | null;
  fileName?: string | null;
  size?: number | null;
  [campo: string]: unknown;
}

export interface Mensagem {
  /** The store key; every record the store answers has one, a server copy not yet stored may not. */
  key?: string;
  /** The server's id; null while an own message waits to be sent. */
  id?: number | null;
  publicId?: string | null;
  clientMessageId?: string | null;
  conversationId: string;
  senderId?: string | null;
  senderName?: string | null;
  senderAvatarUrl?: string | null;
  type?: string;
  content?: unknown;
  attachments?: Anexo[];
  reactions?: unknown[];
  createdAt?: string;
  updatedAt?: string;
  editedAt?: string | null;
  deletedAt?: string | null;
  localStatus?: string | null;
  hidden?: boolean;
  [campo: string]: unknown;
}

// The fields named above whose kind the store and the screens rely on.
const TIPOS: Record<string, Tipo> = {
  key: "texto",
  id: "inteiro",
  publicId: "texto",
  clientMessageId: "texto",
  senderId: "texto",
  senderName: "texto",
  senderAvatarUrl: "texto",
  type: "texto",
  attachments: "lista",
  reactions: "lista",
  createdAt: "texto",
  updatedAt: "texto",
  editedAt: "texto",
  deletedAt: "texto",
  localStatus: "texto",
  hidden: "ligado",
};

/**
 * A message record with a conversation id and its named fields of their kinds; anything else is no message.
 * Attachments that are not objects are left out.
 */
export function comoMensagem(valor: unknown): Mensagem | null {
  if (!ehObjeto(valor) || typeof valor.conversationId !== "string" || valor.conversationId === "") return null;
  if (!temOsTipos(valor, TIPOS)) return null;
  if (!Array.isArray(valor.attachments)) return valor as Mensagem;
  // Attachments that are not objects are dropped here, once, so no screen meets them.
  const anexos = valor.attachments.filter(ehObjeto);
  return (anexos.length === valor.attachments.length ? valor : { ...valor, attachments: anexos }) as Mensagem;
}

/** The message records of a list, in order; the rest are left out. */
export function comoMensagens(valor: unknown): Mensagem[] {
  const mensagens: Mensagem[] = [];
  for (const item of lista(valor)) {
    const m = comoMensagem(item);
    if (m !== null) mensagens.push(m);
  }
  return mensagens;
}
