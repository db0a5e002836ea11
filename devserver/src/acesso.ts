// Who may do what in a conversation. Every operation looks the conversation up through here, so an id the
// user is not (or no longer) a member of never reaches the operation.
import { ErroApi, erro } from "./erros.js";
import type { Nucleo } from "./nucleo.js";
import type { Conversa, Membro } from "./tipos.js";

export function conversaDoMembro(n: Nucleo, conversationId: unknown, userId: string): { c: Conversa; m: Membro } {
  if (typeof conversationId !== "string" || conversationId === "") throw erro.validacao("conversationId inválido");
  const c = n.estado.conversas.get(conversationId);
  if (!c) throw erro.naoEncontrado("Conversa não encontrada");
  const m = n.estado.membro(c, userId);
  if (!m) throw erro.naoMembro();
  return { c, m };
}

export function ehAdmin(m: Membro): boolean {
  return m.role === "OWNER" || m.role === "ADMIN";
}

export function bloqueada(n: Nucleo, c: Conversa, userId: string): boolean {
  if (c.type !== "DIRECT") return false;
  const par = c.members.find((x) => x.userId !== userId);
  if (!par) return false;
  return n.estado.bloqueios.has(`${par.userId}>${userId}`) || n.estado.bloqueios.has(`${userId}>${par.userId}`);
}

/** Throws unless the member may post a message of this type here now. */
export function conferirEscrita(n: Nucleo, c: Conversa, m: Membro, tipo: string): void {
  if (bloqueada(n, c, m.userId)) throw erro.bloqueado();
  if (ehAdmin(m)) return;
  if (c.type === "CHANNEL") throw erro.naoAdmin();
  if (c.options.onlyAdminsPost) throw erro.naoAdmin();
  if (m.permissions?.sendMessages === false) throw erro.proibido("Você não pode mandar mensagens aqui");
  if (restrito(m, "sendMessages")) {
    throw erro.proibido("Os administradores tiraram seu direito de mandar mensagens", { untilAt: m.restriction?.untilAt ?? null });
  }
  if (tipo === "STICKER" && !pode(m, "sendStickers")) throw erro.proibido("Figurinhas não são permitidas aqui");
}

type Direito = "sendMessages" | "sendStickers";

/** Whether an admin's restriction on this right is in force now (no end date: until lifted). */
function restrito(m: Membro, direito: Direito): boolean {
  const r = m.restriction;
  return !!r && r.restrictions.includes(direito) && (r.untilAt === null || Date.parse(r.untilAt) > Date.now());
}

/** The member's right as it stands now: granted, and not taken away by a restriction in force. */
export function pode(m: Membro, direito: Direito): boolean {
  return m.permissions?.[direito] !== false && !restrito(m, direito);
}

export function inteiro(v: unknown, campo: string, min = 1, max = Number.MAX_SAFE_INTEGER): number {
  if (typeof v !== "number" || !Number.isInteger(v) || v < min || v > max) {
    throw erro.validacao(`Campo inválido: ${campo}`, { field: campo });
  }
  return v;
}

export function opcional<T>(v: unknown, ler: (v: unknown) => T): T | null {
  return v === undefined || v === null ? null : ler(v);
}

export function naoEncontrada(): ErroApi {
  return erro.naoEncontrado("Mensagem não encontrada");
}
