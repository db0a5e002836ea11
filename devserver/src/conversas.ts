// Conversation operations: direct conversations, the user's own settings, group options, drafts, receipts,
// message pages and the cursor sync.
import { erro } from "./erros.js";
import { estadoVazio, iso, novoId } from "./estado.js";
import type { Nucleo } from "./nucleo.js";
import { conversaDoMembro, ehAdmin, inteiro } from "./acesso.js";
import { mensagemDoSistema } from "./mensagens.js";
import { conversaPara, mensagemPara, posicoesDosOutros, visivelPara } from "./registros.js";
import type { Conversa, Membro, Papel, TipoConversa } from "./tipos.js";

const UM_ANO = 365 * 86400;

/** Tells every member the conversation changed (each gets their own rendering). */
export function avisarConversa(n: Nucleo, c: Conversa, evento = "conversation:updated", socketId?: string): void {
  for (const m of c.members) n.emitir(m.userId, evento, conversaPara(n, c, m.userId), socketId);
}

export function novaConversa(
  n: Nucleo, tipo: TipoConversa, membros: { userId: string; role: Papel }[], dados: Partial<Conversa> = {},
): Conversa {
  const agora = iso();
  const c: Conversa = {
    id: novoId(tipo === "DIRECT" ? "dm" : tipo === "GROUP" ? "grp" : "can"),
    type: tipo,
    title: null,
    description: null,
    avatarUrl: null,
    createdAt: agora,
    updatedAt: agora,
    members: membros.map((m) => ({ ...m, joinedAt: agora })),
    estados: new Map(),
    options: { messageTtlSeconds: null, slowModeSeconds: null, onlyAdminsPost: false, onlyAdminsEdit: false },
    reactions: { mode: "ALL", emojis: [] },
    seq: 0,
    ...dados,
  };
  for (const m of c.members) c.estados.set(m.userId, estadoVazio());
  n.estado.conversas.set(c.id, c);
  n.estado.tocar(c);
  return c;
}

export function criarDireta(n: Nucleo, userId: string, corpo: any) {
  if (corpo?.type !== undefined && corpo.type !== "DIRECT") throw erro.validacao("Só conversas DIRECT são criadas aqui", { field: "type" });
  const alvo = typeof corpo?.userId === "string" ? n.estado.usuarios.get(corpo.userId) : undefined;
  if (!alvo) throw erro.naoEncontrado("Usuário não encontrado");
  if (alvo.id === userId) throw erro.validacao("Não dá para abrir conversa consigo mesmo", { field: "userId" });
  let c = n.estado.direta(userId, alvo.id);
  if (!c) {
    c = novaConversa(n, "DIRECT", [{ userId, role: "MEMBER" }, { userId: alvo.id, role: "MEMBER" }]);
    avisarConversa(n, c, "conversation:new");
  }
  return conversaPara(n, c, userId);
}

const AJUSTES = ["isMuted", "isPinned", "isArchived", "markedUnread"] as const;

export function ajustar(n: Nucleo, userId: string, conversationId: string, corpo: any) {
  const { c } = conversaDoMembro(n, conversationId, userId);
  const campos = AJUSTES.filter((k) => corpo && k in corpo);
  if (campos.length === 0) throw erro.validacao("Nenhum ajuste informado");
  const est = n.estado.estadoDe(c, userId);
  for (const k of campos) {
    if (typeof corpo[k] !== "boolean") throw erro.validacao(`Campo inválido: ${k}`, { field: k });
  }
  for (const k of campos) est[k] = corpo[k];
  n.estado.tocar(c);
  n.emitir(userId, "conversation:updated", conversaPara(n, c, userId));
  return conversaPara(n, c, userId);
}

function segundosOuNulo(v: unknown, campo: string): number | null {
  if (v === null || v === 0) return null;
  return inteiro(v, campo, 1, UM_ANO);
}

export function mudarOpcoes(n: Nucleo, userId: string, conversationId: string, corpo: any) {
  const { c, m } = conversaDoMembro(n, conversationId, userId);
  const temTtl = corpo && "messageTtlSeconds" in corpo;
  const temLento = corpo && "slowModeSeconds" in corpo;
  if (!temTtl && !temLento) throw erro.validacao("Informe messageTtlSeconds ou slowModeSeconds");
  if (temTtl) {
    const valor = segundosOuNulo(corpo.messageTtlSeconds, "messageTtlSeconds");
    const pode = c.type === "DIRECT" || ehAdmin(m) || (c.type === "GROUP" && !c.options.onlyAdminsEdit);
    if (!pode) throw erro.naoAdmin();
    c.options.messageTtlSeconds = valor;
    mensagemDoSistema(n, c, "TTL_CHANGED", userId, [], String(valor ?? 0));
  }
  if (temLento) {
    const valor = segundosOuNulo(corpo.slowModeSeconds, "slowModeSeconds");
    if (c.type !== "GROUP") throw erro.validacao("Modo lento só existe em grupos", { field: "slowModeSeconds" });
    if (!ehAdmin(m)) throw erro.naoAdmin();
    c.options.slowModeSeconds = valor;
    mensagemDoSistema(n, c, "SETTINGS_CHANGED", userId, [], `slowModeSeconds:${valor ?? 0}`);
  }
  n.estado.tocar(c);
  avisarConversa(n, c);
  return conversaPara(n, c, userId);
}

export function gravarRascunho(n: Nucleo, userId: string, conversationId: string, corpo: any, socketId?: string): void {
  const { c } = conversaDoMembro(n, conversationId, userId);
  const texto = corpo?.text ?? "";
  if (typeof texto !== "string" || texto.length > 8000) throw erro.validacao("Campo inválido: text", { field: "text" });
  const resposta = corpo?.replyToMessageId ?? null;
  if (resposta !== null) inteiro(resposta, "replyToMessageId");
  const est = n.estado.estadoDe(c, userId);
  est.draft = texto.trim() === "" ? null : { text: texto, replyToMessageId: resposta, updatedAt: iso() };
  n.estado.tocar(c);
  n.emitir(userId, "draft:updated", { conversationId: c.id, draft: est.draft }, socketId);
}

function ultimoId(n: Nucleo, c: Conversa): number {
  const lista = n.estado.mensagensDe(c.id);
  return lista.length ? lista[lista.length - 1].id : 0;
}

/** Records that the user's devices received messages up to an id; the senders see two ticks. */
export function marcarEntregue(n: Nucleo, userId: string, corpo: any, socketId?: string) {
  const { c } = conversaDoMembro(n, corpo?.conversationId, userId);
  const ate = Math.min(inteiro(corpo?.messageId, "messageId"), ultimoId(n, c));
  const est = n.estado.estadoDe(c, userId);
  if (ate > (est.deliveredUpToId ?? 0)) {
    est.deliveredUpToId = ate;
    n.estado.tocar(c);
    // Each member hears the position their own record of the conversation now shows (in groups, the laggard's),
    // since the client takes it as the conversation's and never moves it back.
    for (const m of c.members) {
      if (m.userId === userId) continue;
      const { deliveredUpToId } = posicoesDosOutros(c, m.userId);
      n.emitir(m.userId, "message:delivered", { conversationId: c.id, userId, deliveredUpToId }, socketId);
    }
  }
  return { ok: true, deliveredUpToId: est.deliveredUpToId };
}

/** Records the user's read position; the others see blue ticks, the user's other devices clear the unread count. */
export function marcarLida(n: Nucleo, userId: string, conversationId: unknown, ultimaLida: unknown, socketId?: string) {
  const { c } = conversaDoMembro(n, conversationId, userId);
  const ate = Math.min(inteiro(ultimaLida, "lastReadMessageId"), ultimoId(n, c));
  const est = n.estado.estadoDe(c, userId);
  if (ate > (est.lastReadMessageId ?? 0)) {
    est.lastReadMessageId = ate;
    est.deliveredUpToId = Math.max(est.deliveredUpToId ?? 0, ate);
    n.estado.tocar(c);
    for (const m of c.members) {
      const readUpToId = m.userId === userId ? ate : posicoesDosOutros(c, m.userId).readUpToId;
      n.emitir(m.userId, "message:read", { conversationId: c.id, userId, readUpToId, upToId: ate }, socketId);
    }
  }
  return { ok: true, lastReadMessageId: est.lastReadMessageId };
}

export function paginaDeMensagens(n: Nucleo, userId: string, conversationId: string, q: URLSearchParams) {
  const { c } = conversaDoMembro(n, conversationId, userId);
  const limite = Math.min(Math.max(Number.parseInt(q.get("limit") ?? "60", 10) || 60, 1), 200);
  const visiveis = n.estado.mensagensDe(c.id).filter((m) => visivelPara(c, m, userId));
  let fim: number;
  let inicio: number;
  const antes = q.get("beforeId");
  const perto = q.get("around");
  if (perto !== null && perto !== "") {
    const alvo = Number(perto);
    if (!Number.isInteger(alvo)) throw erro.validacao("around inválido", { field: "around" });
    let i = visiveis.findIndex((m) => m.id >= alvo);
    if (i < 0) i = visiveis.length;
    inicio = Math.max(0, i - Math.floor(limite / 2));
    fim = Math.min(visiveis.length, inicio + limite);
    inicio = Math.max(0, fim - limite);
  } else {
    if (antes !== null && antes !== "") {
      const id = Number(antes);
      if (!Number.isInteger(id)) throw erro.validacao("beforeId inválido", { field: "beforeId" });
      fim = visiveis.findIndex((m) => m.id >= id);
      if (fim < 0) fim = visiveis.length;
    } else {
      fim = visiveis.length;
    }
    inicio = Math.max(0, fim - limite);
  }
  return {
    messages: visiveis.slice(inicio, fim).map((m) => mensagemPara(n, m, userId)),
    hasMore: inicio > 0,
  };
}

// ---- membership (driven by the control API, as the phone or other members would) ----

export function adicionarMembro(n: Nucleo, c: Conversa, userId: string, papel: Papel, atorId: string | null): Membro {
  if (!n.estado.usuarios.has(userId)) throw erro.naoEncontrado("Usuário não encontrado");
  let m = n.estado.membro(c, userId);
  if (m) {
    m.role = papel;
  } else {
    m = { userId, role: papel, joinedAt: iso() };
    c.members.push(m);
    const est = n.estado.estadoDe(c, userId);
    est.leftAt = null;
    n.estado.saidas = n.estado.saidas.filter((s) => !(s.userId === userId && s.conversationId === c.id));
    mensagemDoSistema(n, c, "MEMBER_ADDED", atorId, [userId]);
    n.emitir(userId, "conversation:new", conversaPara(n, c, userId));
    for (const x of c.members) if (x.userId !== userId) n.emitir(x.userId, "group:member_added", { conversationId: c.id, userId });
  }
  n.estado.tocar(c);
  return m;
}

export function removerMembro(n: Nucleo, c: Conversa, userId: string, atorId: string | null): void {
  if (!n.estado.membro(c, userId)) throw erro.naoEncontrado("Não é membro");
  mensagemDoSistema(n, c, atorId === userId ? "MEMBER_LEFT" : "MEMBER_REMOVED", atorId, atorId === userId ? [] : [userId]);
  c.members = c.members.filter((m) => m.userId !== userId);
  n.estado.estadoDe(c, userId).leftAt = iso();
  n.estado.tocar(c);
  n.estado.saidas.push({ userId, conversationId: c.id, seq: ++n.estado.seq });
  n.emitir(userId, "conversation:removed", { conversationId: c.id });
  for (const x of c.members) n.emitir(x.userId, "group:member_removed", { conversationId: c.id, userId });
}
