import { randomUUID } from "node:crypto";
import type { Socket } from "socket.io-client";
import { afterEach, describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, esperar, parear, pedirAck, proximo, recusa, socket, type Entrada, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
const abertos: Socket[] = [];
usarServidor((ativo) => ({ s, c } = ativo));
afterEach(() => {
  for (const x of abertos.splice(0)) x.disconnect();
});

async function ligar(e: Entrada): Promise<Socket> {
  const x = socket(s.origem, e.auth.accessToken);
  abertos.push(x);
  await conectado(x);
  return x;
}

describe("aperto de mão", () => {
  it.each([
    ["sem token", async () => "", "UNAUTHENTICATED"],
    ["com token desconhecido", async () => "at_inventado", "UNAUTHENTICATED"],
    ["com token vencido", async () => {
      const e = await parear(s.origem);
      await c.dev("POST", "/tokens/expirar", {});
      return e.auth.accessToken;
    }, "TOKEN_EXPIRED"],
    ["de sessão encerrada", async () => {
      const e = await parear(s.origem);
      await c.dev("POST", `/sessoes/${e.auth.sessionId}/revogar`);
      return e.auth.accessToken;
    }, "SESSION_REVOKED"],
  ])("recusa %s com a mensagem do código", async (_, token, codigo) => {
    const x = socket(s.origem, await token());
    abertos.push(x);
    expect(await recusa(x)).toBe(codigo);
  });

  it("avisa session:revoked a todas as sessões do usuário e derruba só a revogada", async () => {
    const a = await parear(s.origem);
    const b = await parear(s.origem, undefined, "pc-b");
    const sa = await ligar(a);
    const sb = await ligar(b);
    const caiu = new Promise((ok) => sa.once("disconnect", ok));
    const avisoA = proximo(sa, "session:revoked");
    const avisoB = proximo(sb, "session:revoked");
    await c.dev("POST", `/sessoes/${a.auth.sessionId}/revogar`);
    expect(await avisoA).toEqual({ sessionId: a.auth.sessionId });
    expect(await avisoB).toEqual({ sessionId: a.auth.sessionId });
    expect(await caiu).toBe("io server disconnect");
    await esperar(50);
    expect(sb.connected).toBe(true);
  });
});

describe("mensagens em tempo real", () => {
  it("manda com confirmação, avisa o outro lado e não duplica um reenvio com o mesmo clientMessageId", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const sa = await ligar(ana);
    const sb = await ligar(bruno);
    const nova = proximo(sb, "message:new");
    const cmid = randomUUID();
    const envio = { clientMessageId: cmid, conversationId: "dm_ana_bruno", type: "TEXT", content: "Oi, Bruno", replyToMessageId: null };
    const ack = await pedirAck(sa, "message:send", envio);
    expect(ack.message).toMatchObject({ clientMessageId: cmid, senderId: "u-ana", content: "Oi, Bruno", conversationId: "dm_ana_bruno" });
    expect(Number.isInteger(ack.message.id)).toBe(true);
    expect(typeof ack.message.publicId).toBe("string");
    expect((await nova).id).toBe(ack.message.id);

    let repetidos = 0;
    sb.on("message:new", () => repetidos++);
    const deNovo = await pedirAck(sa, "message:send", envio);
    const porRest = await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", envio);
    expect(deNovo.message.id).toBe(ack.message.id);
    expect(porRest.corpo.message.id).toBe(ack.message.id);
    await esperar(100);
    expect(repetidos).toBe(0);
  });

  it("devolve o erro na confirmação", async () => {
    const ana = await parear(s.origem);
    const sa = await ligar(ana);
    const r = await pedirAck(sa, "message:send", { clientMessageId: randomUUID(), conversationId: "can_noticias", type: "TEXT", content: "oi" });
    expect(r.error).toMatchObject({ code: "NOT_ADMIN", message: expect.any(String) });
    const fora = await pedirAck(sa, "message:send", { clientMessageId: randomUUID(), conversationId: "dm_inexistente", type: "TEXT", content: "oi" });
    expect(fora.error.code).toBe("NOT_FOUND");
  });

  it("espalha edição, apagamento e reações a quem está na conversa", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const sb = await ligar(bruno);
    const enviada = (await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", {
      clientMessageId: randomUUID(), conversationId: "dm_ana_bruno", type: "TEXT", content: "primeira versão", replyToMessageId: null,
    })).corpo.message;

    const editada = proximo(sb, "message:updated");
    const r = await ana.cliente.patch(`/v1/messages/${enviada.publicId}`, { content: "segunda versão" });
    expect(r.corpo).toMatchObject({ content: "segunda versão", editedAt: expect.any(String) });
    expect((await editada).content).toBe("segunda versão");

    const reacao = proximo(sb, "reaction:added");
    const reagida = await ana.cliente.post(`/v1/messages/${enviada.publicId}/reactions`, { reaction: "❤️" });
    expect(reagida.corpo.reactions).toEqual([{ reaction: "❤️", count: 1, userIds: ["u-ana"] }]);
    expect(await reacao).toMatchObject({ messageId: enviada.id, reactions: [{ reaction: "❤️", count: 1, userIds: ["u-ana"] }] });

    const tirada = proximo(sb, "reaction:removed");
    const semReacao = await ana.cliente.del(`/v1/messages/${enviada.publicId}/reactions/${encodeURIComponent("❤️")}`);
    expect(semReacao.corpo.reactions).toEqual([]);
    expect((await tirada).reactions).toEqual([]);

    const apagada = proximo(sb, "message:deleted");
    expect((await ana.cliente.del(`/v1/messages/${enviada.publicId}?scope=everyone`)).status).toBe(204);
    expect(await apagada).toMatchObject({ conversationId: "dm_ana_bruno", messageId: enviada.id, scope: "everyone" });
    const pagina = await bruno.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10");
    expect(pagina.corpo.messages.at(-1)).toMatchObject({ id: enviada.id, content: null, deletedAt: expect.any(String) });
  });

  it("apaga só para mim sem avisar o outro lado", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const sb = await ligar(bruno);
    const pagina = await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10");
    const alvo = pagina.corpo.messages[0];
    let avisos = 0;
    sb.on("message:deleted", () => avisos++);
    expect((await ana.cliente.del(`/v1/messages/${alvo.publicId}?scope=me`)).status).toBe(204);
    const depois = await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10");
    expect(depois.corpo.messages.map((m: any) => m.id)).not.toContain(alvo.id);
    await esperar(100);
    expect(avisos).toBe(0);
    const daAna = pagina.corpo.messages.find((m: any) => m.senderId === "u-ana");
    expect((await bruno.cliente.del(`/v1/messages/${daAna.publicId}?scope=everyone`)).corpo.error.code).toBe("FORBIDDEN");
  });

  it("leva recibos de entrega e de leitura", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const ana2 = await parear(s.origem, undefined, "pc-ana-2");
    const sa = await ligar(ana);
    const sa2 = await ligar(ana2);
    const sb = await ligar(bruno);
    const msgs = (await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10")).corpo.messages;
    const ultima = msgs.at(-1).id;

    const entregue = proximo(sa, "message:delivered");
    expect(await pedirAck(sb, "message:delivered", { conversationId: "dm_ana_bruno", messageId: ultima })).toMatchObject({ ok: true });
    expect(await entregue).toEqual({ conversationId: "dm_ana_bruno", userId: "u-bruno", deliveredUpToId: ultima });

    const lidaPeloOutro = proximo(sb, "message:read");
    const lidaEmOutroAparelho = proximo(sa2, "message:read");
    await pedirAck(sa, "message:read", { conversationId: "dm_ana_bruno", lastReadMessageId: ultima });
    expect(await lidaPeloOutro).toMatchObject({ userId: "u-ana", readUpToId: ultima });
    expect(await lidaEmOutroAparelho).toMatchObject({ userId: "u-ana", upToId: ultima });
    const conversaDoBruno = await bruno.cliente.get("/v1/conversations/dm_ana_bruno");
    expect(conversaDoBruno.corpo).toMatchObject({ readUpToId: ultima, deliveredUpToId: ultima });
  });

  it("num grupo, os recibos trazem a posição que a conversa mostra: a de quem está mais atrás", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const carla = await parear(s.origem, "u-carla", "pc-carla");
    const sa = await ligar(ana);
    const sb = await ligar(bruno);
    const sc = await ligar(carla);
    const minha = (await ana.cliente.post("/v1/conversations/grp_familia/messages", {
      clientMessageId: randomUUID(), conversationId: "grp_familia", type: "TEXT", content: "Vamos?", replyToMessageId: null,
    })).corpo.message.id;

    for (const [evento, campo, enviar] of [
      ["message:delivered", "deliveredUpToId", (x: Socket) => pedirAck(x, "message:delivered", { conversationId: "grp_familia", messageId: minha })],
      ["message:read", "readUpToId", (x: Socket) => pedirAck(x, "message:read", { conversationId: "grp_familia", lastReadMessageId: minha })],
    ] as const) {
      const primeiro = proximo(sa, evento);
      await enviar(sb);
      const registro = (await ana.cliente.get("/v1/conversations/grp_familia")).corpo;
      expect(registro[campo]).not.toBe(minha);
      expect(await primeiro).toMatchObject({ conversationId: "grp_familia", userId: "u-bruno", [campo]: registro[campo] });

      const segundo = proximo(sa, evento);
      await enviar(sc);
      expect(await segundo).toMatchObject({ userId: "u-carla", [campo]: minha });
      expect((await ana.cliente.get("/v1/conversations/grp_familia")).corpo[campo]).toBe(minha);
    }
  });

  it("repassa digitação e presença", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const sa = await ligar(ana);
    const ack = await pedirAck(sa, "presence:subscribe", { userIds: ["u-bruno", "u-carla"] });
    expect(ack.presence).toEqual([
      { userId: "u-bruno", online: false, lastSeenAt: expect.any(String) },
      { userId: "u-carla", online: false, lastSeenAt: expect.any(String) },
    ]);
    const online = proximo(sa, "presence:update");
    const sb = await ligar(bruno);
    expect(await online).toMatchObject({ userId: "u-bruno", online: true });

    const digitando = proximo(sa, "typing:start");
    sb.emit("typing:start", { conversationId: "dm_ana_bruno" });
    expect(await digitando).toEqual({ conversationId: "dm_ana_bruno", userId: "u-bruno", name: "Bruno Lima" });

    const offline = proximo(sa, "presence:update");
    sb.disconnect();
    expect(await offline).toMatchObject({ userId: "u-bruno", online: false });
  });
});
