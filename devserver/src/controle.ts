// The control API under /dev/: how tests and the demo drive the server and act as the phone and as the
// other people. Answers only loopback peers.
import { type Atualizacao, DEFEITOS, PREENCHIMENTO_MAXIMO, SemBinario } from "./atualizacao.js";
import { mudarConfig } from "./config.js";
import type { Diario } from "./diario.js";
import { adicionarMembro, avisarConversa, marcarEntregue, marcarLida, removerMembro } from "./conversas.js";
import { ErroApi, erro } from "./erros.js";
import { iso } from "./estado.js";
import type { Falhas } from "./falhas.js";
import { agendarHistorico, enviarHistorico, pedidoDeArquivo } from "./historico.js";
import type { Roteador } from "./http.js";
import { apagarParaTodos, avisarAtualizacao, editarMensagem, reagir, tirarReacao } from "./mensagens.js";
import type { Nucleo } from "./nucleo.js";
import { conversaPara, mensagemPara } from "./registros.js";
import { conversa, mensagem, pessoa } from "./sementes/ferramentas.js";
import { acharPareamento, aprovarPareamento, expirarTokens, revogar } from "./sessoes.js";
import type { TempoReal } from "./tempoReal.js";
import type { Conversa, Papel, Sessao, TipoConversa } from "./tipos.js";

export interface Controles {
  /** Back to a seed; with `manterSessoes`, sessions, their tokens and waiting pairings stay valid. */
  reiniciar(semente: string, manterSessoes?: boolean): Promise<void>;
  tempoReal: TempoReal;
  falhas: Falhas;
  atualizacao: Atualizacao;
  diario: Diario;
}

const PAPEIS = new Set(["OWNER", "ADMIN", "MEMBER"]);

function texto(v: unknown, campo: string): string {
  if (typeof v !== "string" || v === "") throw erro.validacao(`Campo obrigatório: ${campo}`, { field: campo });
  return v;
}

export function rotasDeControle(r: Roteador, n: Nucleo, k: Controles): void {
  const usuario = (id: unknown, campo = "de") => {
    const u = n.estado.usuarios.get(texto(id, campo));
    if (!u) throw erro.naoEncontrado(`Usuário ${String(id)} não existe`);
    return u;
  };
  const conv = (id: unknown): Conversa => {
    const c = n.estado.conversas.get(texto(id, "conversationId"));
    if (!c) throw erro.naoEncontrado(`Conversa ${String(id)} não existe`);
    return c;
  };

  r.get("/dev/estado", () => despejar(n, k));
  r.post("/dev/reiniciar", async (ctx) => {
    const c = (await ctx.corpo()) ?? {};
    const semente = c.semente ?? "basica";
    if (!["basica", "demo", "vazia"].includes(semente)) throw erro.validacao("semente: basica, demo ou vazia");
    if (c.manterSessoes !== undefined && typeof c.manterSessoes !== "boolean") throw erro.validacao("manterSessoes: booleano");
    await k.reiniciar(semente, c.manterSessoes === true);
    return { ok: true, semente, manterSessoes: c.manterSessoes === true };
  });
  r.post("/dev/config", async (ctx) => {
    try {
      mudarConfig(n.config, (await ctx.corpo()) ?? {});
    } catch (e) {
      throw erro.validacao((e as Error).message);
    }
    return n.config;
  });

  r.get("/dev/pareamentos", () => ({
    pareamentos: [...n.estado.pareamentos.values()]
      .filter((p) => p.status === "WAITING" && p.expiresAt > Date.now())
      .map((p) => ({ pairingId: p.id, qr: p.qr, expiresAt: iso(p.expiresAt), device: p.device })),
  }));
  r.post("/dev/pareamentos/aprovar", async (ctx) => {
    const c = await ctx.corpo();
    const { pareamento, chave } = acharPareamento(n, c?.qr, c?.pairingId);
    const userId = c?.userId ?? n.estado.contaPrincipal;
    const s = aprovarPareamento(n, pareamento, usuario(userId, "userId").id, chave);
    if (n.config.celular.historicoAutomatico) agendarHistorico(n, s);
    return { sessionId: s.id, userId: s.userId, chaveHistorico: chave !== null };
  });

  r.get("/dev/sessoes", () => ({ sessoes: [...n.estado.sessoes.values()].map(sessaoPublica) }));
  r.post("/dev/sessoes/{sessionId}/revogar", (ctx) => {
    const s = n.estado.sessoes.get(ctx.params.sessionId);
    if (!s) throw erro.naoEncontrado("Sessão não existe");
    revogar(n, s);
    return sessaoPublica(s);
  });
  r.post("/dev/sessoes/revogar", async (ctx) => {
    const u = usuario((await ctx.corpo())?.userId ?? n.estado.contaPrincipal, "userId");
    const ativas = [...n.estado.sessoes.values()].filter((s) => s.userId === u.id && !s.revokedAt);
    for (const s of ativas) revogar(n, s);
    return { revogadas: ativas.map((s) => s.id) };
  });
  r.post("/dev/tokens/expirar", async (ctx) => ({ expirados: expirarTokens(n, (await ctx.corpo())?.sessionId) }));
  r.post("/dev/sockets/derrubar", async (ctx) => {
    const c = (await ctx.corpo()) ?? {};
    const sala = c.sessionId ? `s:${c.sessionId}` : c.userId ? `u:${c.userId}` : null;
    const alvo = sala ? n.io!.in(sala) : n.io!;
    const derrubados = (await alvo.fetchSockets()).length;
    alvo.disconnectSockets(true);
    return { derrubados };
  });

  r.post("/dev/usuarios", async (ctx) => {
    const c = await ctx.corpo();
    return pessoa(n, { ...c, id: texto(c?.id, "id"), name: texto(c?.name, "name") });
  });
  r.post("/dev/conversas", async (ctx) => {
    const c = await ctx.corpo();
    const tipo = c?.type as TipoConversa;
    if (!["DIRECT", "GROUP", "CHANNEL"].includes(tipo)) throw erro.validacao("type: DIRECT, GROUP ou CHANNEL");
    const membros: [string, Papel][] = (Array.isArray(c?.members) ? c.members : []).map((m: any) => {
      const role = m?.role ?? "MEMBER";
      if (!PAPEIS.has(role)) throw erro.validacao("role inválido");
      return [usuario(m?.userId, "members.userId").id, role];
    });
    if (membros.length === 0) throw erro.validacao("members vazio");
    if (c.id && n.estado.conversas.has(String(c.id))) throw new ErroApi(409, "CONFLICT", `Conversa ${c.id} já existe`);
    const nova = conversa(n, tipo, membros, {
      ...(c.id ? { id: String(c.id) } : {}),
      title: c.title ?? null,
      description: c.description ?? null,
      ...(c.options ? { options: { messageTtlSeconds: null, slowModeSeconds: null, onlyAdminsPost: false, onlyAdminsEdit: false, ...c.options } } : {}),
      ...(c.reactions ? { reactions: { mode: "ALL", emojis: [], ...c.reactions } } : {}),
    });
    avisarConversa(n, nova, "conversation:new");
    return conversaPara(n, nova, membros[0][0]);
  });
  r.patch("/dev/conversas/{conversationId}", async (ctx) => {
    const c = conv(ctx.params.conversationId);
    const d = (await ctx.corpo()) ?? {};
    if (d.title !== undefined) c.title = d.title;
    if (d.description !== undefined) c.description = d.description;
    if (d.options) Object.assign(c.options, d.options);
    if (d.reactions) c.reactions = { mode: "ALL", emojis: [], ...d.reactions };
    if (d.membro) {
      const m = n.estado.membro(c, texto(d.membro.userId, "membro.userId"));
      if (!m) throw erro.naoEncontrado("Não é membro");
      if (d.membro.role !== undefined) {
        if (!PAPEIS.has(d.membro.role)) throw erro.validacao("role inválido");
        m.role = d.membro.role;
      }
      for (const campo of ["rights", "permissions", "restriction"] as const) if (d.membro[campo] !== undefined) (m as any)[campo] = d.membro[campo];
    }
    if (d.ajustes) {
      // What one member changed on another device (the phone): unread mark, archive, pin, mute.
      const u = usuario(d.ajustes.userId ?? n.estado.contaPrincipal, "ajustes.userId");
      const est = n.estado.estadoDe(c, u.id);
      for (const campo of ["isMuted", "isPinned", "isArchived", "markedUnread"] as const) {
        if (typeof d.ajustes[campo] === "boolean") est[campo] = d.ajustes[campo];
      }
    }
    n.estado.tocar(c);
    avisarConversa(n, c);
    return conversaPara(n, c, c.members[0]?.userId ?? n.estado.contaPrincipal);
  });
  r.post("/dev/conversas/{conversationId}/membros", async (ctx) => {
    const c = conv(ctx.params.conversationId);
    const d = await ctx.corpo();
    const papel = d?.role ?? "MEMBER";
    if (!PAPEIS.has(papel)) throw erro.validacao("role inválido");
    adicionarMembro(n, c, usuario(d?.userId, "userId").id, papel, d?.atorId ?? null);
    return conversaPara(n, c, d.userId);
  });
  r.del("/dev/conversas/{conversationId}/membros/{userId}", (ctx) => {
    const c = conv(ctx.params.conversationId);
    removerMembro(n, c, usuario(ctx.params.userId, "userId").id, ctx.query.get("atorId"));
    return { ok: true };
  });

  r.post("/dev/conversas/{conversationId}/limpar", async (ctx) => {
    const c = conv(ctx.params.conversationId);
    const d = (await ctx.corpo()) ?? {};
    const u = usuario(d.userId ?? n.estado.contaPrincipal, "userId");
    const ate = typeof d.ate === "number" ? d.ate : (n.estado.mensagensDe(c.id).at(-1)?.id ?? 0);
    n.estado.estadoDe(c, u.id).clearedUpToId = ate;
    n.estado.tocar(c);
    n.emitir(u.id, "conversation:cleared", { conversationId: c.id, upToId: ate });
    return { ok: true, upToId: ate };
  });
  r.post("/dev/mensagens", async (ctx) => {
    const d = await ctx.corpo();
    const de = usuario(d?.de).id;
    const c = conv(d?.conversationId);
    if (!n.estado.membro(c, de)) throw erro.naoMembro();
    return mensagemPara(n, mensagem(n, de, c, d), de);
  });
  r.patch("/dev/mensagens/{publicId}", async (ctx) => {
    const m = n.estado.porPublicId.get(ctx.params.publicId);
    if (!m) throw erro.naoEncontrado("Mensagem não existe");
    const d = (await ctx.corpo()) ?? {};
    const c = conv(m.conversationId);
    if (d.content !== undefined) return editarMensagem(n, m.senderId, m.publicId, { content: d.content });
    if (d.live !== undefined) {
      m.live = d.live;
      m.updatedAt = mudouAgora(m.updatedAt);
      avisarAtualizacao(n, c, m);
      for (const x of c.members) n.emitir(x.userId, "location:live", { conversationId: c.id, messageId: m.id, live: d.live });
    }
    if (d.purged !== undefined) {
      m.purged = d.purged === true;
      m.updatedAt = mudouAgora(m.updatedAt);
      avisarAtualizacao(n, c, m);
    }
    return mensagemPara(n, m, m.senderId);
  });
  r.post("/dev/mensagens/{publicId}/apagar", (ctx) => {
    const m = n.estado.porPublicId.get(ctx.params.publicId);
    if (!m) throw erro.naoEncontrado("Mensagem não existe");
    apagarParaTodos(n, conv(m.conversationId), m);
    return { ok: true };
  });
  r.post("/dev/reacoes", async (ctx) => {
    const d = await ctx.corpo();
    const de = usuario(d?.de).id;
    const publicId = texto(d?.publicId, "publicId");
    return d?.remover ? tirarReacao(n, de, publicId, texto(d?.reacao, "reacao")) : reagir(n, de, publicId, d?.reacao);
  });
  r.post("/dev/recibos", async (ctx) => {
    const d = await ctx.corpo();
    const de = usuario(d?.de).id;
    if (d?.tipo === "lida") return marcarLida(n, de, d?.conversationId, d?.ate);
    if (d?.tipo === "entregue") return marcarEntregue(n, de, { conversationId: d?.conversationId, messageId: d?.ate });
    throw erro.validacao("tipo: entregue ou lida");
  });
  r.post("/dev/digitando", async (ctx) => {
    const d = await ctx.corpo();
    const u = usuario(d?.de);
    const c = conv(d?.conversationId);
    if (!n.estado.membro(c, u.id)) throw erro.naoMembro();
    const evento = d?.parar ? "typing:stop" : "typing:start";
    for (const m of c.members) if (m.userId !== u.id) n.emitir(m.userId, evento, { conversationId: c.id, userId: u.id, name: u.name });
    return { ok: true };
  });
  r.post("/dev/presenca", async (ctx) => {
    const d = await ctx.corpo();
    const u = usuario(d?.userId, "userId");
    if (typeof d?.online !== "boolean") throw erro.validacao("online: booleano");
    n.estado.presencaSimulada.set(u.id, d.online);
    if (!d.online) u.lastSeenAt = iso();
    k.tempoReal.avisarPresenca(u.id);
    return k.tempoReal.presenca(u.id);
  });
  r.post("/dev/bloqueios", async (ctx) => {
    const d = await ctx.corpo();
    const chave = `${usuario(d?.de).id}>${usuario(d?.para, "para").id}`;
    if (d?.bloquear === false) n.estado.bloqueios.delete(chave);
    else n.estado.bloqueios.add(chave);
    return { bloqueios: [...n.estado.bloqueios] };
  });
  r.post("/dev/pastas", async (ctx) => {
    const d = await ctx.corpo();
    const u = usuario(d?.userId ?? n.estado.contaPrincipal, "userId");
    if (!Array.isArray(d?.folders)) throw erro.validacao("folders: lista");
    n.estado.pastas.set(u.id, d.folders);
    n.emitir(u.id, "folders:changed", {});
    return { folders: d.folders };
  });
  r.post("/dev/eventos", async (ctx) => {
    const d = await ctx.corpo();
    const evento = texto(d?.evento, "evento");
    if (d?.sessionId) n.emitirSessao(String(d.sessionId), evento, d?.dados ?? {});
    else if (d?.userId) n.emitir(String(d.userId), evento, d?.dados ?? {});
    else n.io!.emit(evento, d?.dados ?? {});
    return { ok: true };
  });
  r.post("/dev/celular/historico", async (ctx) => {
    const d = (await ctx.corpo()) ?? {};
    const sessoes = [...n.estado.sessoes.values()].filter((s) => !s.revokedAt);
    const s = d.sessionId
      ? n.estado.sessoes.get(String(d.sessionId))
      : sessoes.filter((x) => x.userId === (d.userId ?? n.estado.contaPrincipal)).at(-1);
    if (!s) throw erro.naoEncontrado("Sessão não existe");
    const t = enviarHistorico(n, s, pedidoDeArquivo(d));
    return { transferId: t.id, sessionId: s.id };
  });

  const infoAtualizacao = async () => {
    const a = k.atualizacao;
    // Building here leaves the package ready, so a measured check does not wait for it.
    const pacote = await a.pacote().catch((e) => {
      if (e instanceof SemBinario) return null;
      throw e;
    });
    return {
      versao: a.versao,
      notas: a.notas,
      defeito: a.defeito,
      preenchimentoBytes: a.preenchimentoBytes,
      manifesto: `${n.origem}/atualizacao/manifesto.json`,
      binario: a.binario,
      versaoDoBinario: await a.versaoDoBinario(),
      pacote: pacote ? { nome: a.nomePacote(), url: `${n.origem}/atualizacao/pacotes/${a.nomePacote()}`, bytes: pacote.bytes.length } : null,
      chavePublica: Buffer.from(a.arquivoChavePublica()).toString("base64"),
      arquivoChavePublica: a.arquivoChavePublica(),
    };
  };
  r.get("/dev/atualizacao", infoAtualizacao);
  r.post("/dev/atualizacao", async (ctx) => {
    const d = (await ctx.corpo()) ?? {};
    if (d.versao !== undefined && (typeof d.versao !== "string" || !/^\d+\.\d+\.\d+$/.test(d.versao))) throw erro.validacao("versao: x.y.z");
    if (d.defeito !== undefined && d.defeito !== null && !DEFEITOS.includes(d.defeito)) {
      throw erro.validacao('defeito: null, "assinatura" ou "pacote"');
    }
    const p = d.preenchimentoBytes;
    if (p !== undefined && !(Number.isInteger(p) && p >= 0 && p <= PREENCHIMENTO_MAXIMO)) {
      throw erro.validacao(`preenchimentoBytes: inteiro de 0 a ${PREENCHIMENTO_MAXIMO}`);
    }
    if (d.versao !== undefined) {
      k.atualizacao.versao = d.versao;
      k.atualizacao.publicadaEm = iso();
    }
    if (typeof d.notas === "string") k.atualizacao.notas = d.notas;
    if (d.defeito !== undefined) k.atualizacao.defeito = d.defeito;
    if (p !== undefined) k.atualizacao.preenchimentoBytes = p;
    return infoAtualizacao();
  });

  r.get("/dev/diario", (ctx) => {
    const desde = ctx.query.get("desde");
    return k.diario.ler({
      tipo: ctx.query.get("tipo"),
      desde: desde === null ? null : Number(desde),
      evento: ctx.query.get("evento"),
      caminho: ctx.query.get("caminho"),
    });
  });
  r.del("/dev/diario", () => {
    k.diario.limpar();
    return { entradas: [] };
  });

  r.get("/dev/falhas", () => ({ falhas: k.falhas.regras }));
  r.post("/dev/falhas", async (ctx) => {
    try {
      k.falhas.adicionar(await ctx.corpo());
    } catch (e) {
      if (e instanceof ErroApi) throw e;
      throw erro.validacao((e as Error).message);
    }
    return { falhas: k.falhas.regras };
  });
  r.del("/dev/falhas", () => {
    k.falhas.limpar();
    return { falhas: [] };
  });
}

/** A change's time, always after the record's previous one, so clients keep the newer copy even within one millisecond. */
function mudouAgora(anterior: string): string {
  return iso(Math.max(Date.now(), Date.parse(anterior) + 1));
}

function sessaoPublica(s: Sessao) {
  return {
    id: s.id, userId: s.userId, deviceId: s.deviceId, deviceName: s.deviceName, platform: s.platform,
    createdAt: s.createdAt, revokedAt: s.revokedAt, temChaveHistorico: s.chaveHistorico !== null,
    privacyPolicyVersion: s.privacyPolicyVersion,
  };
}

/** A readable picture of the state; no token, secret or history key appears in it. */
function despejar(n: Nucleo, k: Controles) {
  const e = n.estado;
  return {
    contaPrincipal: e.contaPrincipal,
    seq: e.seq,
    config: n.config,
    usuarios: [...e.usuarios.values()].map((u) => ({ ...u, online: k.tempoReal.online(u.id) })),
    conversas: [...e.conversas.values()].map((c) => ({
      ...c,
      estados: Object.fromEntries(c.estados),
      mensagens: e.mensagensDe(c.id).length,
    })),
    mensagens: [...e.mensagens.values()].map((m) => ({
      ...m, viewers: [...m.viewers], ocultaPara: [...m.ocultaPara],
    })),
    sessoes: [...e.sessoes.values()].map(sessaoPublica),
    transferencias: [...e.transferencias.values()],
    falhas: k.falhas.regras,
    bloqueios: [...e.bloqueios],
    // Per user, each field's rule with the excepted people's ids, as the account's owner set them.
    privacidade: Object.fromEntries(e.privacidade),
  };
}
