// The whole server state, in memory. Reset replaces it with a fresh instance built from a seed.
import { randomBytes, createHash } from "node:crypto";
import type {
  Anexo, Conversa, EstadoDoMembro, Mensagem, Membro, Pacote, Pareamento, Pasta, RegraPrivacidade, Sessao,
  TokenDeAcesso, Transferencia, Usuario,
} from "./tipos.js";

export interface Upload {
  id: string;
  ownerId: string;
  purpose: "attachment" | "thumbnail" | "history";
  type: string;
  fileName: string | null;
  mimeType: string;
  fileSize: number;
  objetoId: string;
  expiresAt: number;
  recebido: boolean;
  completo: boolean;
}

export interface Objeto {
  bytes: Buffer;
  mimeType: string;
}

export function novoId(prefixo: string, bytes = 9): string {
  return `${prefixo}_${randomBytes(bytes).toString("base64url")}`;
}

export function hash(texto: string): string {
  return createHash("sha256").update(texto).digest("hex");
}

export function iso(ms = Date.now()): string {
  return new Date(ms).toISOString();
}

export function estadoVazio(): EstadoDoMembro {
  return {
    isMuted: false, isPinned: false, isArchived: false, markedUnread: false,
    lastReadMessageId: null, deliveredUpToId: null, clearedUpToId: null, draft: null, leftAt: null,
  };
}

export class Estado {
  /** Changes every reset, so cursors of an earlier state restart from the beginning. */
  readonly epoca = randomBytes(4).toString("hex");
  seq = 0;
  proximoIdMensagem = 1000;
  /** The phone's owner: the account that pairings are approved for unless told otherwise. */
  contaPrincipal = "";

  usuarios = new Map<string, Usuario>();
  conversas = new Map<string, Conversa>();
  mensagens = new Map<number, Mensagem>();
  porConversa = new Map<string, Mensagem[]>();
  porPublicId = new Map<string, Mensagem>();
  porCliente = new Map<string, Mensagem>();
  anexos = new Map<string, Anexo>();
  /** Attachments already carried by a message; each upload goes into one message only. */
  anexosUsados = new Set<string>();
  uploads = new Map<string, Upload>();
  objetos = new Map<string, Objeto>();

  sessoes = new Map<string, Sessao>();
  /** sha256 of access token -> token; tokens themselves are never kept. */
  tokens = new Map<string, TokenDeAcesso>();
  /** sha256 of every refresh token ever issued -> session id. */
  refreshes = new Map<string, string>();
  pareamentos = new Map<string, Pareamento>();
  transferencias = new Map<string, Transferencia>();

  privacidade = new Map<string, Record<string, RegraPrivacidade>>();
  pastas = new Map<string, Pasta[]>();
  pacotes: Pacote[] = [];
  /** "a>b": user a blocked user b. */
  bloqueios = new Set<string>();
  saidas: { userId: string; conversationId: string; seq: number }[] = [];
  traducoes = new Map<string, { dia: string; n: number }>();
  /** Presence set through the control API for people who have no socket here. */
  presencaSimulada = new Map<string, boolean>();

  tocar(ent: { seq: number }): void {
    ent.seq = ++this.seq;
  }

  membro(c: Conversa, userId: string): Membro | undefined {
    return c.members.find((m) => m.userId === userId);
  }

  estadoDe(c: Conversa, userId: string): EstadoDoMembro {
    let e = c.estados.get(userId);
    if (!e) {
      e = estadoVazio();
      c.estados.set(userId, e);
    }
    return e;
  }

  mensagensDe(conversationId: string): Mensagem[] {
    let lista = this.porConversa.get(conversationId);
    if (!lista) {
      lista = [];
      this.porConversa.set(conversationId, lista);
    }
    return lista;
  }

  guardarMensagem(m: Mensagem): void {
    this.mensagens.set(m.id, m);
    this.porPublicId.set(m.publicId, m);
    if (m.clientMessageId) this.porCliente.set(`${m.senderId}:${m.clientMessageId}`, m);
    const lista = this.mensagensDe(m.conversationId);
    lista.push(m);
    if (lista.length > 1 && lista[lista.length - 2].id > m.id) lista.sort((a, b) => a.id - b.id);
  }

  novoIdMensagem(): number {
    return ++this.proximoIdMensagem;
  }

  /** Direct conversation between two users, if one exists. */
  direta(a: string, b: string): Conversa | undefined {
    for (const c of this.conversas.values()) {
      if (c.type !== "DIRECT" || c.members.length !== 2) continue;
      const ids = c.members.map((m) => m.userId);
      if (ids.includes(a) && ids.includes(b)) return c;
    }
    return undefined;
  }
}
