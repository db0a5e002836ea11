// The message record as the store keeps it and the server sends it. Only the fields the client reads are named;
// anything else the server sent rides along and goes back to the store unchanged.
import { ehObjeto, lista } from "./json";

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

/** A message record with a conversation id; anything else is no message. A list that is not one becomes empty. */
export function comoMensagem(valor: unknown): Mensagem | null {
  if (!ehObjeto(valor) || typeof valor.conversationId !== "string" || valor.conversationId === "") return null;
  if (valor.id !== undefined && valor.id !== null && !Number.isSafeInteger(valor.id)) return null;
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
