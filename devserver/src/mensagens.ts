// Message operations shared by REST, the socket and the control API: send (idempotent by clientMessageId),
// edit, delete, reactions, view-once opening, channel views and the group's own system lines.
import { ErroApi, erro } from "./erros.js";
import { iso, novoId } from "./estado.js";
import type { Nucleo } from "./nucleo.js";
import { conferirEscrita, conversaDoMembro, ehAdmin, inteiro, naoEncontrada } from "./acesso.js";
import { anexoRegistro, mensagemPara, visivelPara } from "./registros.js";
import type { Conversa, Mensagem } from "./tipos.js";

export const LIMITE_TEXTO = 8000;
const TIPOS_DO_CLIENTE = new Set(["TEXT", "STICKER", "IMAGE", "VIDEO", "DOCUMENT", "AUDIO"]);
const TIPOS_COM_ANEXO = new Set(["IMAGE", "VIDEO", "DOCUMENT", "AUDIO"]);
const MAX_ANEXOS = 10;
const MAX_REACOES_POR_PESSOA = 3;
const UM_ANO = 365 * 86400;

/** Fields beyond the client's send payload that the control API may set when it speaks for someone. */
export interface Extras {
  createdAt?: string;
  meta?: Record<string, unknown>;
  poll?: unknown;
  live?: Mensagem["live"];
  authorSignature?: string;
  forwardedFromMessageId?: number | null;
  purged?: boolean;
  soNoCelular?: boolean;
}

export interface OpcoesEnvio {
  /** The socket that sent it hears about it through its acknowledgement only. */
  socketId?: string;
  /** Control API: any message type, no permission or slow-mode checks. */
  livre?: boolean;
  extras?: Extras;
  /** Build the record without telling anyone (seeds). */
  silencioso?: boolean;
}

export function novaMensagem(n: Nucleo, base: Partial<Mensagem> & Pick<Mensagem, "conversationId" | "senderId" | "type">): Mensagem {
  const agora = base.createdAt ?? iso();
  return {
    id: base.id ?? n.estado.novoIdMensagem(),
    publicId: base.publicId ?? novoId("msg"),
    clientMessageId: null,
    content: null,
    replyToMessageId: null,
    forwardedFromMessageId: null,
    attachmentIds: [],
    reactions: [],
    editedAt: null,
    deletedAt: null,
    viewOnceOpenedBy: [],
    viewers: new Set(),
    ocultaPara: new Set(),
    seq: 0,
    ...base,
    createdAt: agora,
    updatedAt: base.updatedAt ?? agora,
  };
}

/** Stores a message, moves the conversation and tells every member (but the sending socket). */
export function publicar(n: Nucleo, c: Conversa, m: Mensagem, socketId?: string, silencioso = false): void {
  n.estado.guardarMensagem(m);
  n.estado.tocar(m);
  // A new line in a conversation only the phone had makes the server announce it again.
  if (!m.soNoCelular) delete c.soNoCelular;
  c.updatedAt = m.createdAt > c.updatedAt ? m.createdAt : c.updatedAt;
  n.estado.tocar(c);
  if (silencioso || m.soNoCelular) return;
  for (const membro of c.members) {
    if (!visivelPara(c, m, membro.userId)) continue;
    n.emitir(membro.userId, "message:new", mensagemPara(n, m, membro.userId), socketId);
  }
}

export function avisarAtualizacao(n: Nucleo, c: Conversa, m: Mensagem): void {
  n.estado.tocar(m);
  for (const membro of c.members) {
    if (visivelPara(c, m, membro.userId)) n.emitir(membro.userId, "message:updated", mensagemPara(n, m, membro.userId));
  }
}

export function mensagemDoSistema(
  n: Nucleo, c: Conversa, evento: string, atorId: string | null, alvos: string[] = [], valor?: string, silencioso = false,
): Mensagem {
  const nome = (id: string | null) => (id ? (n.estado.usuarios.get(id)?.name ?? null) : null);
  const m = novaMensagem(n, {
    conversationId: c.id,
    senderId: atorId ?? "sistema",
    type: "SYSTEM",
    content: JSON.stringify({
      event: evento,
      actorId: atorId,
      actorName: nome(atorId),
      targetIds: alvos,
      targetNames: alvos.map((id) => nome(id) ?? ""),
      ...(valor !== undefined ? { value: valor } : {}),
    }),
  });
  publicar(n, c, m, undefined, silencioso);
  return m;
}

function lerTexto(v: unknown): string | null {
  if (v === undefined || v === null) return null;
  if (typeof v !== "string") throw erro.validacao("Campo inválido: content", { field: "content" });
  if (v.length > LIMITE_TEXTO) throw erro.validacao("Texto longo demais", { field: "content", max: LIMITE_TEXTO });
  return v;
}

export function enviarMensagem(n: Nucleo, autorId: string, p: any, op: OpcoesEnvio = {}): Mensagem {
  if (!p || typeof p !== "object") throw erro.validacao("Corpo inválido");
  const { c, m: membro } = conversaDoMembro(n, p.conversationId, autorId);
  const cmid = p.clientMessageId ?? null;
  if (cmid !== null && (typeof cmid !== "string" || cmid === "" || cmid.length > 100)) {
    throw erro.validacao("Campo inválido: clientMessageId", { field: "clientMessageId" });
  }
  if (cmid !== null) {
    // A resend of a message the server already stored answers the stored copy and tells no one again.
    const anterior = n.estado.porCliente.get(`${autorId}:${cmid}`);
    if (anterior) return anterior;
  }
  const tipo = typeof p.type === "string" ? p.type : "";
  if (!op.livre && !TIPOS_DO_CLIENTE.has(tipo)) throw erro.validacao("Tipo de mensagem não aceito", { field: "type" });
  if (op.livre && tipo === "") throw erro.validacao("Campo inválido: type", { field: "type" });
  const conteudo = lerTexto(p.content);
  if (!op.livre) {
    conferirEscrita(n, c, membro, tipo);
    conferirModoLento(n, c, membro.role, autorId);
  }
  const m = novaMensagem(n, {
    conversationId: c.id,
    senderId: autorId,
    type: tipo,
    clientMessageId: cmid,
    content: conteudo,
    createdAt: op.extras?.createdAt,
  });
  if (tipo === "TEXT" && (conteudo ?? "").trim() === "" && !op.livre) throw erro.validacao("Mensagem vazia", { field: "content" });

  if (p.replyToMessageId !== undefined && p.replyToMessageId !== null) {
    const alvo = n.estado.mensagens.get(inteiro(p.replyToMessageId, "replyToMessageId"));
    if (!alvo || alvo.conversationId !== c.id || !visivelPara(c, alvo, autorId)) {
      throw erro.validacao("Mensagem respondida não está nesta conversa", { field: "replyToMessageId" });
    }
    m.replyToMessageId = alvo.id;
  }

  const ids: unknown = p.attachmentIds ?? [];
  if (!Array.isArray(ids) || ids.length > MAX_ANEXOS) throw erro.validacao("Campo inválido: attachmentIds", { field: "attachmentIds" });
  if (TIPOS_COM_ANEXO.has(tipo) && ids.length === 0 && !op.livre) throw erro.validacao("Mensagem sem anexos", { field: "attachmentIds" });
  for (const id of ids) {
    const a = typeof id === "string" ? n.estado.anexos.get(id) : undefined;
    if (!a || a.ownerId !== autorId) throw erro.validacao("Anexo desconhecido", { field: "attachmentIds", attachmentId: id });
    if (n.estado.anexosUsados.has(a.id)) {
      throw erro.validacao("Anexo já usado", { field: "attachmentIds", attachmentId: id });
    }
  }
  m.attachmentIds = [...new Set(ids as string[])];

  if (tipo === "STICKER") m.sticker = acharFigurinha(n, conteudo);

  const ttl = p.expiresInSeconds ?? c.options.messageTtlSeconds;
  if (ttl !== undefined && ttl !== null && ttl !== 0) {
    m.expiresAt = iso(Date.parse(m.createdAt) + inteiro(ttl, "expiresInSeconds", 1, UM_ANO) * 1000);
  }
  if (p.silent === true) m.silent = true;
  if (p.spoiler === true) m.spoiler = true;
  if (p.viewOnce === true) {
    if (!TIPOS_COM_ANEXO.has(tipo)) throw erro.validacao("Visualização única só vale para mídia", { field: "viewOnce" });
    m.viewOnce = true;
    m.content = null;
  }
  if (p.buttonReply !== undefined && p.buttonReply !== null) m.meta = { buttonReply: respostaDeBotao(n, c, p.buttonReply) };

  const x = op.extras ?? {};
  if (x.meta) m.meta = { ...(m.meta ?? {}), ...x.meta };
  if (x.poll !== undefined) m.poll = x.poll;
  if (x.live !== undefined) m.live = x.live;
  if (x.authorSignature) m.authorSignature = x.authorSignature;
  if (x.forwardedFromMessageId !== undefined) m.forwardedFromMessageId = x.forwardedFromMessageId;
  if (x.purged) m.purged = true;
  if (x.soNoCelular) m.soNoCelular = true;
  if (c.type === "CHANNEL" && !m.authorSignature && !op.livre) m.authorSignature = n.estado.usuarios.get(autorId)?.name;

  for (const id of m.attachmentIds) n.estado.anexosUsados.add(id);
  publicar(n, c, m, op.socketId, op.silencioso);
  return m;
}

function conferirModoLento(n: Nucleo, c: Conversa, papel: string, autorId: string): void {
  const s = c.options.slowModeSeconds;
  if (c.type !== "GROUP" || !s || papel === "OWNER" || papel === "ADMIN") return;
  const lista = n.estado.mensagensDe(c.id);
  for (let i = lista.length - 1; i >= 0; i--) {
    const m = lista[i];
    if (m.senderId !== autorId || m.type === "SYSTEM") continue;
    const falta = Date.parse(m.createdAt) + s * 1000 - Date.now();
    if (falta > 0) {
      throw erro.limite("Modo lento: espere para mandar outra mensagem", { reason: "SLOW_MODE", retryIn: Math.ceil(falta / 1000) });
    }
    return;
  }
}

function acharFigurinha(n: Nucleo, conteudo: string | null) {
  let ref: any;
  try {
    ref = JSON.parse(conteudo ?? "");
  } catch {
    throw erro.validacao("Figurinha inválida", { field: "content" });
  }
  for (const p of n.estado.pacotes) {
    const f = p.stickers.find((s) => s.packId === ref?.packId && s.stickerId === ref?.stickerId);
    if (f) return { ...f };
  }
  throw erro.validacao("Figurinha desconhecida", { field: "content" });
}

function respostaDeBotao(n: Nucleo, c: Conversa, br: any) {
  const alvo = n.estado.mensagens.get(typeof br?.messageId === "number" ? br.messageId : -1);
  const botoes = Array.isArray(alvo?.meta?.buttons) ? (alvo!.meta!.buttons as { id: string; title: string }[]) : [];
  const botao = botoes.find((b) => b.id === br?.buttonId);
  if (!alvo || alvo.conversationId !== c.id || !botao) throw erro.validacao("Botão desconhecido", { field: "buttonReply" });
  return { messageId: alvo.id, buttonId: botao.id, title: botao.title };
}

/** A message the user can address by public id: in a conversation they belong to and visible to them. */
export function mensagemDoMembro(n: Nucleo, publicId: string, userId: string) {
  const m = n.estado.porPublicId.get(publicId);
  if (!m) throw naoEncontrada();
  const { c, m: membro } = conversaDoMembro(n, m.conversationId, userId);
  if (!visivelPara(c, m, userId)) throw naoEncontrada();
  return { msg: m, c, membro };
}

export function editarMensagem(n: Nucleo, userId: string, publicId: string, corpo: any) {
  const { msg, c } = mensagemDoMembro(n, publicId, userId);
  if (msg.senderId !== userId) throw erro.proibido("Só quem mandou pode editar");
  if (msg.deletedAt) throw erro.validacao("Mensagem apagada");
  if (msg.viewOnce || msg.type === "SYSTEM" || msg.type === "STICKER") throw erro.validacao("Esta mensagem não pode ser editada");
  const texto = lerTexto(corpo?.content);
  if (msg.type === "TEXT" && (texto ?? "").trim() === "") throw erro.validacao("Mensagem vazia", { field: "content" });
  const agora = iso();
  msg.content = texto === null || texto.trim() === "" ? null : texto;
  msg.editedAt = agora;
  msg.updatedAt = agora;
  avisarAtualizacao(n, c, msg);
  return mensagemPara(n, msg, userId);
}

export function apagarMensagem(n: Nucleo, userId: string, publicId: string, escopo: string | null, socketId?: string): void {
  if (escopo !== "me" && escopo !== "everyone") throw erro.validacao("scope deve ser me ou everyone", { field: "scope" });
  const { msg, c, membro } = mensagemDoMembro(n, publicId, userId);
  if (escopo === "me") {
    msg.ocultaPara.add(userId);
    n.emitir(userId, "message:deleted", { conversationId: c.id, messageId: msg.id, scope: "me" }, socketId);
    return;
  }
  const podeApagarDosOutros = c.type !== "DIRECT" && ehAdmin(membro) && membro.rights?.deleteMessages !== false;
  if (msg.senderId !== userId && !podeApagarDosOutros) throw erro.proibido("Você não pode apagar esta mensagem para todos");
  apagarParaTodos(n, c, msg, socketId);
}

export function apagarParaTodos(n: Nucleo, c: Conversa, msg: Mensagem, socketId?: string): void {
  if (msg.deletedAt) return;
  const agora = iso();
  msg.deletedAt = agora;
  msg.updatedAt = agora;
  msg.content = null;
  msg.attachmentIds = [];
  msg.reactions = [];
  delete msg.meta;
  delete msg.poll;
  delete msg.sticker;
  msg.live = null;
  n.estado.tocar(msg);
  n.estado.tocar(c);
  for (const membro of c.members) {
    if (!visivelPara(c, msg, membro.userId)) continue;
    n.emitir(membro.userId, "message:deleted", { conversationId: c.id, messageId: msg.id, scope: "everyone", deletedAt: agora }, socketId);
  }
}

function erroDeReacao(status: number, codigo: string, motivo: string, texto: string) {
  return new ErroApi(status, codigo, texto, { reason: motivo });
}

export function reagir(n: Nucleo, userId: string, publicId: string, reacao: unknown) {
  if (typeof reacao !== "string" || reacao === "" || reacao.length > 32) throw erro.validacao("Reação inválida", { field: "reaction" });
  const { msg, c } = mensagemDoMembro(n, publicId, userId);
  if (msg.deletedAt || msg.type === "SYSTEM") throw erro.validacao("Não dá para reagir a esta mensagem");
  if (c.reactions.mode === "NONE") throw erroDeReacao(403, "FORBIDDEN", "REACTIONS_OFF", "Reações desligadas nesta conversa");
  if (c.reactions.mode === "SOME" && !c.reactions.emojis.includes(reacao)) {
    throw erroDeReacao(403, "FORBIDDEN", "REACTION_NOT_ALLOWED", "Reação não liberada nesta conversa");
  }
  const existente = msg.reactions.find((r) => r.reaction === reacao);
  if (existente?.userIds.includes(userId)) return mensagemPara(n, msg, userId);
  const minhas = msg.reactions.filter((r) => r.userIds.includes(userId)).length;
  if (minhas >= MAX_REACOES_POR_PESSOA) {
    throw erroDeReacao(400, "VALIDATION_ERROR", "TOO_MANY_REACTIONS", "Cada pessoa pode deixar até 3 reações");
  }
  if (existente) {
    existente.userIds.push(userId);
    existente.count = existente.userIds.length;
  } else {
    msg.reactions.push({ reaction: reacao, count: 1, userIds: [userId] });
  }
  avisarReacao(n, c, msg, "reaction:added", userId, reacao);
  return mensagemPara(n, msg, userId);
}

export function tirarReacao(n: Nucleo, userId: string, publicId: string, reacao: string) {
  const { msg, c } = mensagemDoMembro(n, publicId, userId);
  const r = msg.reactions.find((x) => x.reaction === reacao);
  if (r?.userIds.includes(userId)) {
    r.userIds = r.userIds.filter((id) => id !== userId);
    r.count = r.userIds.length;
    msg.reactions = msg.reactions.filter((x) => x.count > 0);
    avisarReacao(n, c, msg, "reaction:removed", userId, reacao);
  }
  return mensagemPara(n, msg, userId);
}

function avisarReacao(n: Nucleo, c: Conversa, msg: Mensagem, evento: string, userId: string, reacao: string) {
  msg.updatedAt = iso();
  n.estado.tocar(msg);
  for (const membro of c.members) {
    if (!visivelPara(c, msg, membro.userId)) continue;
    n.emitir(membro.userId, evento, {
      conversationId: c.id,
      messageId: msg.id,
      userId,
      reaction: reacao,
      reactions: msg.reactions.map((x) => ({ ...x, userIds: [...x.userIds] })),
    });
  }
}

export function abrirUmaVez(n: Nucleo, userId: string, publicId: string) {
  const { msg, c } = mensagemDoMembro(n, publicId, userId);
  if (!msg.viewOnce) throw erro.validacao("Não é de visualização única");
  if (msg.senderId === userId) throw erro.proibido("Quem mandou não abre a própria mídia de visualização única");
  if (msg.viewOnceOpenedBy.includes(userId)) {
    throw new ErroApi(403, "FORBIDDEN", "Você já abriu esta mensagem", { reason: "ALREADY_OPENED" });
  }
  const prazo = Date.parse(msg.createdAt) + n.config.visualizacaoUnicaDias * 86400_000;
  if (msg.deletedAt || msg.attachmentIds.length === 0 || Date.now() > prazo) {
    throw new ErroApi(410, "GONE", "Esta mídia não está mais disponível", { reason: "EXPIRED" });
  }
  msg.viewOnceOpenedBy.push(userId);
  msg.updatedAt = iso();
  avisarAtualizacao(n, c, msg);
  const anexos = msg.attachmentIds.map((id) => n.estado.anexos.get(id)).filter((a) => a !== undefined);
  return { message: mensagemPara(n, msg, userId), attachments: anexos.map((a) => anexoRegistro(n, a)) };
}

export function contarVistas(n: Nucleo, userId: string, conversationId: string, corpo: any) {
  const { c } = conversaDoMembro(n, conversationId, userId);
  if (c.type !== "CHANNEL") throw erro.validacao("Só canais contam visualizações");
  const ids = corpo?.messageIds;
  if (!Array.isArray(ids) || ids.length > 100) throw erro.validacao("messageIds: lista de até 100 ids", { field: "messageIds" });
  const views: { messageId: number; count: number }[] = [];
  for (const id of ids) {
    const m = typeof id === "number" ? n.estado.mensagens.get(id) : undefined;
    if (!m || m.conversationId !== c.id || m.deletedAt) continue;
    m.viewers.add(userId);
    views.push({ messageId: m.id, count: m.viewers.size });
  }
  return { views };
}

/** Removes messages whose time ran out, for everyone. */
export function varrerExpiradas(n: Nucleo): void {
  const agora = iso();
  for (const m of n.estado.mensagens.values()) {
    if (!m.expiresAt || m.deletedAt || m.expiresAt > agora) continue;
    const c = n.estado.conversas.get(m.conversationId);
    if (c) apagarParaTodos(n, c, m);
  }
}
