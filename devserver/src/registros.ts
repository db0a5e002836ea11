// Renders stored records as the client receives them, for one user: conversation titles, unread counts and
// positions depend on who asks; attachment addresses are signed afresh on every rendering.
import { pode } from "./acesso.js";
import type { Nucleo } from "./nucleo.js";
import type { Anexo, Conversa, Mensagem, Usuario } from "./tipos.js";

export function usuarioCurto(u: Usuario) {
  return { id: u.id, name: u.name, username: u.username, avatarUrl: u.avatarUrl, accountType: u.accountType };
}

export function usuarioCompleto(u: Usuario) {
  return {
    ...usuarioCurto(u),
    phone: u.phone,
    email: u.email ?? null,
    bio: u.bio ?? null,
  };
}

export function perfil(u: Usuario) {
  return {
    ...usuarioCurto(u),
    bio: u.bio ?? null,
    lastSeenAt: u.lastSeenAt,
    businessVerified: u.businessVerified ?? false,
    business: u.business ?? null,
  };
}

export function enderecoObjeto(n: Nucleo, objetoId: string): string {
  return n.assinador.endereco(n.origem, `/armazenamento/objetos/${objetoId}`, n.config.midiaSegundos);
}

export function anexoRegistro(n: Nucleo, a: Anexo, comEndereco = true) {
  return {
    id: a.id,
    type: a.type,
    fileName: a.fileName,
    mimeType: a.mimeType,
    fileSize: a.fileSize,
    width: a.width,
    height: a.height,
    durationMs: a.durationMs,
    waveform: a.waveform,
    url: comEndereco ? enderecoObjeto(n, a.objetoId) : "",
    thumbnailUrl: comEndereco && a.miniaturaObjetoId ? enderecoObjeto(n, a.miniaturaObjetoId) : null,
  };
}

export function previa(m: Mensagem): string {
  return (m.content ?? "").slice(0, 120);
}

/** A message as user `para` receives it. */
export function mensagemPara(n: Nucleo, m: Mensagem, para: string) {
  const e = n.estado;
  const autor = e.usuarios.get(m.senderId);
  const conversa = e.conversas.get(m.conversationId);
  const apagada = m.deletedAt !== null;
  const semConteudo = apagada || m.purged === true;
  const anexos = semConteudo
    ? []
    : m.attachmentIds
        .map((id) => e.anexos.get(id))
        .filter((a): a is Anexo => a !== undefined)
        .map((a) => anexoRegistro(n, a, !m.viewOnce));
  let replyTo = null;
  if (m.replyToMessageId !== null) {
    const alvo = e.mensagens.get(m.replyToMessageId);
    if (alvo) {
      const autorAlvo = e.usuarios.get(alvo.senderId);
      replyTo = {
        id: alvo.id,
        publicId: alvo.publicId,
        senderId: alvo.senderId,
        senderName: autorAlvo?.name ?? "",
        type: alvo.type,
        preview: alvo.deletedAt || alvo.purged ? "" : previa(alvo),
        deleted: alvo.deletedAt !== null,
        ...(alvo.purged ? { purged: true } : {}),
      };
    }
  }
  const r: Record<string, unknown> = {
    id: m.id,
    publicId: m.publicId,
    clientMessageId: m.clientMessageId,
    conversationId: m.conversationId,
    senderId: m.senderId,
    senderName: autor?.name ?? null,
    senderAvatarUrl: autor?.avatarUrl ?? null,
    sender: autor ? usuarioCurto(autor) : { id: m.senderId },
    type: m.type,
    content: semConteudo ? null : m.content,
    replyToMessageId: m.replyToMessageId,
    replyTo,
    forwardedFromMessageId: m.forwardedFromMessageId,
    attachments: anexos,
    reactions: apagada ? [] : m.reactions.map((x) => ({ ...x, userIds: [...x.userIds] })),
    createdAt: m.createdAt,
    updatedAt: m.updatedAt,
    editedAt: m.editedAt,
    deletedAt: m.deletedAt,
    isFavorite: false,
  };
  if (m.expiresAt) r.expiresAt = m.expiresAt;
  if (m.silent) r.silent = true;
  if (m.spoiler) r.spoiler = true;
  if (m.viewOnce) {
    r.viewOnce = true;
    r.viewOnceOpenedBy = [...m.viewOnceOpenedBy];
  }
  if (m.purged && !apagada) r.purged = true;
  if (!semConteudo) {
    if (m.poll !== undefined) r.poll = m.poll;
    if (m.meta !== undefined) r.meta = m.meta;
    if (m.sticker !== undefined) r.sticker = m.sticker;
    if (m.live) r.live = m.live;
    if (m.authorSignature) r.authorSignature = m.authorSignature;
    if (m.topicId) r.topicId = m.topicId;
    if (conversa?.type === "CHANNEL") r.views = m.viewers.size;
  }
  return r;
}

/** Whether `para` can see this message at all (not hidden, not cleared, not phone-only). */
export function visivelPara(c: Conversa, m: Mensagem, para: string): boolean {
  if (m.soNoCelular || m.ocultaPara.has(para)) return false;
  const limpa = c.estados.get(para)?.clearedUpToId ?? null;
  return limpa === null || m.id > limpa;
}

export function ultimaVisivel(n: Nucleo, c: Conversa, para: string): Mensagem | null {
  const lista = n.estado.mensagensDe(c.id);
  for (let i = lista.length - 1; i >= 0; i--) if (visivelPara(c, lista[i], para)) return lista[i];
  return null;
}

export function naoLidas(n: Nucleo, c: Conversa, para: string): number {
  const ultimaLida = c.estados.get(para)?.lastReadMessageId ?? 0;
  let total = 0;
  const lista = n.estado.mensagensDe(c.id);
  for (let i = lista.length - 1; i >= 0 && lista[i].id > ultimaLida; i--) {
    const m = lista[i];
    if (m.senderId !== para && m.deletedAt === null && m.type !== "SYSTEM" && visivelPara(c, m, para)) total++;
  }
  return total;
}

/** The others' delivery and read positions, as the user's own ticks show them (the laggard decides in groups). */
export function posicoesDosOutros(c: Conversa, para: string) {
  let entregue: number | null = null;
  let lida: number | null = null;
  let primeiro = true;
  for (const m of c.members) {
    if (m.userId === para) continue;
    const e = c.estados.get(m.userId);
    const l = e?.lastReadMessageId ?? null;
    const d = Math.max(e?.deliveredUpToId ?? 0, l ?? 0) || null;
    if (primeiro) {
      entregue = d;
      lida = l;
      primeiro = false;
    } else {
      entregue = entregue === null || d === null ? null : Math.min(entregue, d);
      lida = lida === null || l === null ? null : Math.min(lida, l);
    }
  }
  return { deliveredUpToId: entregue, readUpToId: lida };
}

export function conversaPara(n: Nucleo, c: Conversa, para: string) {
  const e = n.estado;
  const meu = e.membro(c, para);
  const est = e.estadoDe(c, para);
  const par = c.type === "DIRECT" ? c.members.find((m) => m.userId !== para) : undefined;
  const usuarioPar = par ? e.usuarios.get(par.userId) : undefined;
  const ultima = ultimaVisivel(n, c, para);
  const posicoes = posicoesDosOutros(c, para);
  return {
    id: c.id,
    type: c.type,
    title: c.type === "DIRECT" ? (usuarioPar?.name ?? c.title) : c.title,
    description: c.description,
    avatarUrl: c.type === "DIRECT" ? (usuarioPar?.avatarUrl ?? null) : c.avatarUrl,
    peerId: par?.userId ?? null,
    isSaved: c.isSaved ?? false,
    createdAt: c.createdAt,
    updatedAt: c.updatedAt,
    members: c.members.map((m) => {
      const u = e.usuarios.get(m.userId);
      return { userId: m.userId, role: m.role, user: u ? usuarioCurto(u) : null };
    }),
    memberCount: c.members.length,
    myRole: meu?.role ?? null,
    myRights: { deleteMessages: meu ? meu.role !== "MEMBER" && meu.rights?.deleteMessages !== false : false },
    // What the member may do right now, so the client's composer and the server's refusals agree.
    myPermissions: {
      sendMessages: meu ? pode(meu, "sendMessages") : true,
      sendStickers: meu ? pode(meu, "sendStickers") : true,
    },
    myRestriction: meu?.restriction ?? null,
    options: { ...c.options },
    reactions: { mode: c.reactions.mode, emojis: [...c.reactions.emojis] },
    isMuted: est.isMuted,
    isPinned: est.isPinned,
    isArchived: est.isArchived,
    markedUnread: est.markedUnread,
    unreadCount: naoLidas(n, c, para),
    lastReadMessageId: est.lastReadMessageId,
    deliveredUpToId: posicoes.deliveredUpToId,
    readUpToId: posicoes.readUpToId,
    draft: est.draft,
    leftAt: est.leftAt,
    lastMessage: ultima ? mensagemPara(n, ultima, para) : null,
  };
}
