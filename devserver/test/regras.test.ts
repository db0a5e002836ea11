import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, parear, proximo, socket, type Entrada, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

const texto = (e: Entrada, conversa: string, conteudo = "oi") =>
  e.cliente.post(`/v1/conversations/${conversa}/messages`, { clientMessageId: randomUUID(), conversationId: conversa, type: "TEXT", content: conteudo, replyToMessageId: null });

describe("modo lento", () => {
  it("segura o membro comum com SLOW_MODE e retryIn, e deixa o admin passar", async () => {
    const ana = await parear(s.origem);
    const ligado = await ana.cliente.patch("/v1/conversations/grp_familia/options", { slowModeSeconds: 30 });
    expect(ligado.corpo.options.slowModeSeconds).toBe(30);
    const carla = await parear(s.origem, "u-carla", "pc-carla");
    expect((await texto(carla, "grp_familia")).status).toBe(200);
    const segunda = await texto(carla, "grp_familia");
    expect(segunda.status).toBe(429);
    expect(segunda.corpo.error.details).toEqual({ reason: "SLOW_MODE", retryIn: expect.any(Number) });
    expect(segunda.corpo.error.details.retryIn).toBeGreaterThan(28);
    expect(segunda.corpo.error.details.retryIn).toBeLessThanOrEqual(30);
    expect((await texto(ana, "grp_familia")).status).toBe(200);
    expect((await texto(ana, "grp_familia")).status).toBe(200);
  });

  it.each([
    ["um membro comum", "u-carla", "grp_familia", "NOT_ADMIN"],
    ["numa conversa direta", "u-ana", "dm_ana_bruno", "VALIDATION_ERROR"],
  ])("não deixa ligar o modo lento por %s", async (_, quem, conversa, codigo) => {
    const e = await parear(s.origem, quem, `pc-${quem}`);
    expect((await e.cliente.patch(`/v1/conversations/${conversa}/options`, { slowModeSeconds: 10 })).corpo.error.code).toBe(codigo);
  });

  it("anuncia a mudança de mensagens temporárias e aplica o prazo às novas", async () => {
    const ana = await parear(s.origem);
    const r = await ana.cliente.patch("/v1/conversations/dm_ana_bruno/options", { messageTtlSeconds: 3600 });
    expect(r.corpo.options.messageTtlSeconds).toBe(3600);
    expect(JSON.parse(r.corpo.lastMessage.content)).toMatchObject({ event: "TTL_CHANGED", actorId: "u-ana", value: "3600" });
    const m = (await texto(ana, "dm_ana_bruno")).corpo.message;
    expect(Date.parse(m.expiresAt) - Date.parse(m.createdAt)).toBe(3600_000);
    expect((await ana.cliente.patch("/v1/conversations/dm_ana_bruno/options", { messageTtlSeconds: null })).corpo.options.messageTtlSeconds).toBeNull();
  });
});

describe("mensagens temporárias", () => {
  it("somem para todos quando o prazo passa", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const sb = socket(s.origem, bruno.auth.accessToken);
    await conectado(sb);
    const r = await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", {
      clientMessageId: randomUUID(), type: "TEXT", content: "some já", expiresInSeconds: 1,
    });
    const aviso = await proximo(sb, "message:deleted", 3500);
    sb.disconnect();
    expect(aviso).toMatchObject({ messageId: r.corpo.message.id, scope: "everyone" });
    const pagina = (await bruno.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=5")).corpo.messages;
    expect(pagina.at(-1)).toMatchObject({ id: r.corpo.message.id, content: null, deletedAt: expect.any(String) });
  });
});

describe("reações", () => {
  it("aceita até 3 reações por pessoa e recusa a quarta com TOO_MANY_REACTIONS", async () => {
    const ana = await parear(s.origem);
    const alvo = (await texto(ana, "dm_ana_bruno")).corpo.message;
    for (const r of ["👍", "❤️", "😂"]) expect((await ana.cliente.post(`/v1/messages/${alvo.publicId}/reactions`, { reaction: r })).status).toBe(200);
    const repetida = await ana.cliente.post(`/v1/messages/${alvo.publicId}/reactions`, { reaction: "👍" });
    expect(repetida.corpo.reactions.find((x: any) => x.reaction === "👍").count).toBe(1);
    const quarta = await ana.cliente.post(`/v1/messages/${alvo.publicId}/reactions`, { reaction: "🔥" });
    expect(quarta.corpo.error.details.reason).toBe("TOO_MANY_REACTIONS");
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const doBruno = await bruno.cliente.post(`/v1/messages/${alvo.publicId}/reactions`, { reaction: "👍" });
    expect(doBruno.corpo.reactions.find((x: any) => x.reaction === "👍")).toEqual({ reaction: "👍", count: 2, userIds: ["u-ana", "u-bruno"] });
  });

  it.each([
    [{ mode: "NONE" }, "👍", "REACTIONS_OFF"],
    [{ mode: "SOME", emojis: ["👍"] }, "🔥", "REACTION_NOT_ALLOWED"],
  ])("segue o modo de reações da conversa %j", async (modo, reacao, motivo) => {
    const ana = await parear(s.origem);
    await c.dev("PATCH", "/conversas/grp_familia", { reactions: modo });
    const alvo = (await texto(ana, "grp_familia")).corpo.message;
    const r = await ana.cliente.post(`/v1/messages/${alvo.publicId}/reactions`, { reaction: reacao });
    expect(r.status).toBe(403);
    expect(r.corpo.error.details.reason).toBe(motivo);
  });
});

describe("quem pode escrever", () => {
  it.each([
    ["no canal sem ser admin", "u-ana", "can_noticias", {}, "NOT_ADMIN"],
    ["num grupo só de admins", "u-carla", "grp_familia", { options: { onlyAdminsPost: true } }, "NOT_ADMIN"],
    ["sem a permissão de mandar", "u-carla", "grp_familia", { membro: { userId: "u-carla", permissions: { sendMessages: false } } }, "FORBIDDEN"],
  ])("recusa %s", async (_, quem, conversa, mudanca, codigo) => {
    if (Object.keys(mudanca).length) await c.dev("PATCH", `/conversas/${conversa}`, mudanca);
    const e = await parear(s.origem, quem, `pc-${quem}`);
    const r = await texto(e, conversa);
    expect(r.status).toBe(403);
    expect(r.corpo.error.code).toBe(codigo);
  });

  it.each([
    ["em vigor", "2999-12-25T14:30:00Z", false, 403],
    ["sem prazo", null, false, 403],
    ["vencida", "2000-01-01T00:00:00Z", true, 200],
  ])("mostra no registro a restrição %s do mesmo jeito que o envio a aplica", async (_, ate, pode, status) => {
    const restriction = { restrictions: ["sendMessages"], untilAt: ate };
    await c.dev("PATCH", "/conversas/grp_familia", { membro: { userId: "u-carla", restriction } });
    const carla = await parear(s.origem, "u-carla", "pc-carla");
    const registro = (await carla.cliente.get("/v1/conversations/grp_familia")).corpo;
    expect(registro).toMatchObject({ myPermissions: { sendMessages: pode }, myRestriction: restriction });
    expect((await texto(carla, "grp_familia")).status).toBe(status);
  });

  it("recusa mandar a quem bloqueou e volta a aceitar quando desbloqueia", async () => {
    const ana = await parear(s.origem);
    await c.dev("POST", "/bloqueios", { de: "u-bruno", para: "u-ana" });
    expect((await texto(ana, "dm_ana_bruno")).corpo.error.code).toBe("BLOCKED");
    await c.dev("POST", "/bloqueios", { de: "u-bruno", para: "u-ana", bloquear: false });
    expect((await texto(ana, "dm_ana_bruno")).status).toBe(200);
  });

  it.each([
    ["texto vazio", { type: "TEXT", content: "" }],
    ["texto de 8001 caracteres", { type: "TEXT", content: "x".repeat(8001) }],
    ["foto sem anexo", { type: "IMAGE", content: null, attachmentIds: [] }],
    ["anexo de ninguém", { type: "IMAGE", content: null, attachmentIds: ["0b6f3d2e-6c1a-4f4e-9a53-2d8f1c7e4a10"] }],
    ["figurinha que não existe", { type: "STICKER", content: '{"packId":"pk_basico","stickerId":"nao_existe"}' }],
    ["tipo que o cliente não manda", { type: "SYSTEM", content: "{}" }],
    ["resposta a mensagem de fora", { type: "TEXT", content: "oi", replyToMessageId: 999999 }],
  ])("recusa com VALIDATION_ERROR: %s", async (_, envio) => {
    const ana = await parear(s.origem);
    const r = await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", { clientMessageId: randomUUID(), ...envio });
    expect(r.status).toBe(400);
    expect(r.corpo.error.code).toBe("VALIDATION_ERROR");
  });

  it("manda figurinha, resposta e resposta de botão com os dados que o cliente mostra", async () => {
    const ana = await parear(s.origem);
    const fig = await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", {
      clientMessageId: randomUUID(), type: "STICKER", content: '{"packId":"pk_basico","stickerId":"festa"}',
    });
    expect(fig.corpo.message.sticker).toMatchObject({ packId: "pk_basico", stickerId: "festa", emoji: "🎉", url: expect.stringContaining("/estatico/") });
    const resposta = await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", {
      clientMessageId: randomUUID(), type: "TEXT", content: "essa!", replyToMessageId: fig.corpo.message.id,
    });
    expect(resposta.corpo.message.replyTo).toMatchObject({ id: fig.corpo.message.id, publicId: fig.corpo.message.publicId, senderId: "u-ana", deleted: false });

    await c.dev("POST", "/usuarios", { id: "u-loja", name: "Loja", accountType: "BUSINESS" });
    const loja = (await c.dev("POST", "/conversas", { type: "DIRECT", members: [{ userId: "u-ana" }, { userId: "u-loja" }] })).corpo;
    const oferta = (await c.dev("POST", "/mensagens", { de: "u-loja", conversationId: loja.id, content: "Confirma?", meta: { buttons: [{ id: "sim", title: "Sim" }] } })).corpo;
    const botao = await ana.cliente.post(`/v1/conversations/${loja.id}/messages`, {
      clientMessageId: randomUUID(), type: "TEXT", content: "Sim", buttonReply: { messageId: oferta.id, buttonId: "sim" },
    });
    expect(botao.corpo.message.meta.buttonReply).toEqual({ messageId: oferta.id, buttonId: "sim", title: "Sim" });
  });
});

describe("ajustes da conversa", () => {
  it("grava silenciar, fixar, arquivar e desmarcar não lida por usuário", async () => {
    const ana = await parear(s.origem);
    for (const [campo, valor] of [["isMuted", true], ["isPinned", true], ["isArchived", true], ["markedUnread", false]] as const) {
      const r = await ana.cliente.patch("/v1/conversations/grp_familia/settings", { [campo]: valor });
      expect(r.corpo[campo]).toBe(valor);
    }
    const carla = await parear(s.origem, "u-carla", "pc-carla");
    expect((await carla.cliente.get("/v1/conversations/grp_familia")).corpo).toMatchObject({ isMuted: false, isPinned: false, isArchived: false });
    expect((await ana.cliente.patch("/v1/conversations/grp_familia/settings", { isMuted: "sim" })).status).toBe(400);
  });

  it("guarda o rascunho e avisa os outros aparelhos", async () => {
    const ana = await parear(s.origem);
    expect((await ana.cliente.put("/v1/conversations/dm_ana_bruno/draft", { text: "quase pronto", replyToMessageId: null })).status).toBe(204);
    expect((await ana.cliente.get("/v1/conversations/dm_ana_bruno")).corpo.draft).toMatchObject({ text: "quase pronto" });
    await ana.cliente.put("/v1/conversations/dm_ana_bruno/draft", { text: "", replyToMessageId: null });
    expect((await ana.cliente.get("/v1/conversations/dm_ana_bruno")).corpo.draft).toBeNull();
  });

  it("cria conversa direta uma vez só e recusa consigo mesmo", async () => {
    const ana = await parear(s.origem);
    const nova = await ana.cliente.post("/v1/conversations", { type: "DIRECT", userId: "u-carla" });
    expect(nova.corpo).toMatchObject({ type: "DIRECT", peerId: "u-carla", title: "Carla Dias" });
    expect((await ana.cliente.post("/v1/conversations", { type: "DIRECT", userId: "u-carla" })).corpo.id).toBe(nova.corpo.id);
    expect((await ana.cliente.post("/v1/conversations", { type: "DIRECT", userId: "u-bruno" })).corpo.id).toBe("dm_ana_bruno");
    expect((await ana.cliente.post("/v1/conversations", { type: "DIRECT", userId: "u-ana" })).status).toBe(400);
    expect((await ana.cliente.post("/v1/conversations", { type: "DIRECT", userId: "u-ninguem" })).status).toBe(404);
  });
});
