import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, parear, pedirAck, proximo, recusa, socket, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

describe("interruptores de falha", () => {
  it("faz as próximas N chamadas de uma rota falharem com o status e o código escolhidos", async () => {
    const ana = await parear(s.origem);
    await c.dev("POST", "/falhas", { rota: "GET /v1/sync", vezes: 2, status: 503, codigo: "INTERNAL" });
    for (let i = 0; i < 2; i++) {
      const r = await ana.cliente.get("/v1/sync");
      expect(r.status).toBe(503);
      expect(r.corpo.error.code).toBe("INTERNAL");
    }
    expect((await ana.cliente.get("/v1/sync")).status).toBe(200);
  });

  it("casa pelo padrão da rota ou pelo caminho exato, com detalhes e sem corpo", async () => {
    const ana = await parear(s.origem);
    await c.dev("POST", "/falhas", { rota: "POST /v1/conversations/{conversationId}/messages", vezes: 1, status: 429, detalhes: { reason: "SLOW_MODE", retryIn: 12 } });
    const r = await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", { clientMessageId: randomUUID(), type: "TEXT", content: "oi" });
    expect(r.corpo.error).toMatchObject({ code: "RATE_LIMITED", details: { reason: "SLOW_MODE", retryIn: 12 } });
    await c.dev("POST", "/falhas", { rota: "GET /v1/conversations/grp_familia", vezes: 1, status: 404, semCorpo: true });
    const vazio = await ana.cliente.get("/v1/conversations/grp_familia");
    expect(vazio).toEqual({ status: 404, corpo: null });
    expect((await ana.cliente.get("/v1/conversations/grp_familia")).status).toBe(200);
  });

  it("atrasa a resposta ou derruba a conexão", async () => {
    const ana = await parear(s.origem);
    await c.dev("POST", "/falhas", { rota: "GET /v1/me", vezes: 1, atrasoMs: 300 });
    const t0 = Date.now();
    expect((await ana.cliente.get("/v1/me")).status).toBe(200);
    expect(Date.now() - t0).toBeGreaterThanOrEqual(290);
    await c.dev("POST", "/falhas", { rota: "GET /v1/me", vezes: 1, status: 0 });
    await expect(ana.cliente.get("/v1/me")).rejects.toThrow();
  });

  it("atrasa, cala ou faz errar a confirmação de um evento do socket, e recusa o aperto de mão", async () => {
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const envio = () => ({ clientMessageId: randomUUID(), conversationId: "dm_ana_bruno", type: "TEXT", content: "oi" });
    await c.dev("POST", "/falhas", { rota: "socket message:send", vezes: 1, codigo: "RATE_LIMITED", mensagem: "Calma" });
    expect((await pedirAck(sa, "message:send", envio())).error).toMatchObject({ code: "RATE_LIMITED", message: "Calma" });
    await c.dev("POST", "/falhas", { rota: "socket message:send", vezes: 1, status: 0 });
    await expect(pedirAck(sa, "message:send", envio(), 500)).rejects.toThrow();
    await c.dev("POST", "/falhas", { rota: "socket message:send", vezes: 1, atrasoMs: 300 });
    const t0 = Date.now();
    expect((await pedirAck(sa, "message:send", envio())).message).toBeDefined();
    expect(Date.now() - t0).toBeGreaterThanOrEqual(290);
    sa.disconnect();

    await c.dev("POST", "/falhas", { rota: "socket connect", vezes: 1, codigo: "TOKEN_EXPIRED" });
    const recusado = socket(s.origem, ana.auth.accessToken);
    expect(await recusa(recusado)).toBe("TOKEN_EXPIRED");
    const depois = socket(s.origem, ana.auth.accessToken);
    await conectado(depois);
    depois.disconnect();
  });

  it.each([
    [400, "VALIDATION_ERROR"], [401, "UNAUTHENTICATED"], [403, "FORBIDDEN"], [404, "NOT_FOUND"], [409, "CONFLICT"],
    [429, "RATE_LIMITED"], [500, "INTERNAL"], [503, "INTERNAL"], [418, "HTTP_ERROR"],
  ])("uma regra de socket só com status %i responde %s na confirmação, uma vez", async (status, codigo) => {
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    await c.dev("POST", "/falhas", { rota: "socket message:read", vezes: 1, status });
    const leitura = { conversationId: "dm_ana_bruno", lastReadMessageId: 1001 };
    expect((await pedirAck(sa, "message:read", leitura)).error).toMatchObject({ code: codigo });
    expect((await pedirAck(sa, "message:read", leitura)).error).toBeUndefined();
    expect((await c.dev("GET", "/falhas")).corpo.falhas).toEqual([]);
    sa.disconnect();
  });

  it("uma regra do aperto de mão só com status recusa com o código do status", async () => {
    const ana = await parear(s.origem);
    await c.dev("POST", "/falhas", { rota: "socket connect", vezes: 1, status: 503 });
    expect(await recusa(socket(s.origem, ana.auth.accessToken))).toBe("INTERNAL");
    const depois = socket(s.origem, ana.auth.accessToken);
    await conectado(depois);
    depois.disconnect();
  });

  it("deixa o envio valer e perde a resposta, e o reenvio devolve a mesma mensagem", async () => {
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const envio = { clientMessageId: randomUUID(), conversationId: "dm_ana_bruno", type: "TEXT", content: "chegou?" };
    await c.dev("POST", "/falhas", { rota: "socket message:send", vezes: 1, status: 0, depois: true });
    await expect(pedirAck(sa, "message:send", envio, 500)).rejects.toThrow();
    await c.dev("POST", "/falhas", { rota: "POST /v1/conversations/{conversationId}/messages", vezes: 1, status: 500, depois: true });
    expect((await ana.cliente.post("/v1/conversations/dm_ana_bruno/messages", envio)).status).toBe(500);
    const ack = await pedirAck(sa, "message:send", envio);
    sa.disconnect();
    const pagina = (await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10")).corpo.messages;
    expect(pagina.filter((m: any) => m.content === "chegou?").map((m: any) => m.id)).toEqual([ack.message.id]);
  });

  it("recusa regras malformadas e limpa todas", async () => {
    expect((await c.dev("POST", "/falhas", { rota: "GET /v1/me", vezes: 0 })).status).toBe(400);
    expect((await c.dev("POST", "/falhas", { rota: "GET /v1/me", vezes: 1, status: 200 })).status).toBe(400);
    await c.dev("POST", "/falhas", { rota: "GET /v1/me", vezes: 5, status: 500 });
    expect((await c.dev("DELETE", "/falhas")).corpo.falhas).toEqual([]);
  });
});

describe("o celular e as outras pessoas", () => {
  it("manda mensagens e eventos em nome de qualquer um e derruba os sockets", async () => {
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const nova = proximo(sa, "message:new");
    const m = await c.dev("POST", "/mensagens", { de: "u-carla", conversationId: "grp_familia", type: "POLL", content: '{"question":"Pizza?","options":[]}', poll: { voters: 0, votes: [] } });
    expect(m.status).toBe(200);
    expect(await nova).toMatchObject({ id: m.corpo.id, type: "POLL", senderName: "Carla Dias", poll: { voters: 0 } });

    const digitando = proximo(sa, "typing:start");
    await c.dev("POST", "/digitando", { de: "u-bruno", conversationId: "dm_ana_bruno" });
    expect(await digitando).toMatchObject({ userId: "u-bruno", name: "Bruno Lima" });

    const livre = proximo(sa, "topics:changed");
    await c.dev("POST", "/eventos", { userId: "u-ana", evento: "topics:changed", dados: { x: 1 } });
    expect(await livre).toEqual({ x: 1 });

    const nova2 = proximo(sa, "conversation:new");
    const grupo = await c.dev("POST", "/conversas", { type: "GROUP", title: "Churrasco", members: [{ userId: "u-bruno", role: "OWNER" }, { userId: "u-ana" }] });
    expect((await nova2).id).toBe(grupo.corpo.id);

    const caiu = new Promise((ok) => sa.once("disconnect", ok));
    expect((await c.dev("POST", "/sockets/derrubar", { userId: "u-ana" })).corpo.derrubados).toBe(1);
    expect(await caiu).toBe("io server disconnect");
  });

  it.each([
    ["live", { live: { latitude: -27.6, longitude: -48.5, until: "2030-01-01T00:00:00Z", stoppedAt: null } }],
    ["purged", { purged: true }],
  ])("mudar %s de uma mensagem avança o updatedAt do registro e do aviso", async (_campo, mudanca) => {
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const m = (await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "aqui" })).corpo;
    const aviso = proximo(sa, "message:updated");
    const r = await c.dev("PATCH", `/mensagens/${m.publicId}`, mudanca);
    expect(Date.parse(r.corpo.updatedAt)).toBeGreaterThan(Date.parse(m.updatedAt));
    expect((await aviso).updatedAt).toBe(r.corpo.updatedAt);
    sa.disconnect();
  });

  it("revoga de uma vez as sessões ativas da conta do celular", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const aviso = proximo(sa, "session:revoked");
    expect((await c.dev("POST", "/sessoes/revogar", {})).corpo).toEqual({ revogadas: [ana.auth.sessionId] });
    expect(await aviso).toEqual({ sessionId: ana.auth.sessionId });
    expect((await ana.cliente.get("/v1/me")).corpo.error.code).toBe("SESSION_REVOKED");
    expect((await bruno.cliente.get("/v1/me")).status).toBe(200);
    expect((await c.dev("POST", "/sessoes/revogar", {})).corpo).toEqual({ revogadas: [] });
  });

  it("limpa a conversa e muda marcas como se fosse no celular", async () => {
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const limpa = proximo(sa, "conversation:cleared");
    const r = await c.dev("POST", "/conversas/dm_ana_bruno/limpar", { userId: "u-ana" });
    expect(await limpa).toEqual({ conversationId: "dm_ana_bruno", upToId: r.corpo.upToId });
    expect((await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10")).corpo.messages).toEqual([]);
    const mudou = proximo(sa, "conversation:updated");
    await c.dev("PATCH", "/conversas/dm_ana_bruno", { ajustes: { userId: "u-ana", markedUnread: true, isArchived: true } });
    expect(await mudou).toMatchObject({ id: "dm_ana_bruno", markedUnread: true, isArchived: true, lastMessage: null, unreadCount: 0 });
    sa.disconnect();
  });

  it("reinicia para a semente e esquece sessões", async () => {
    const ana = await parear(s.origem);
    await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "x" });
    await c.dev("POST", "/reiniciar", { semente: "vazia" });
    expect((await ana.cliente.get("/v1/me")).status).toBe(401);
    expect((await c.dev("GET", "/estado")).corpo.usuarios).toEqual([]);
    await c.dev("POST", "/reiniciar", {});
    expect((await c.dev("GET", "/estado")).corpo.mensagens).toHaveLength(4);
  });
});

describe("contrato de partida", () => {
  it("imprime só a origem, ouve em 127.0.0.1 e para com SIGTERM", async () => {
    const run = fileURLToPath(new URL("../run", import.meta.url));
    const p = spawn(run, ["--porta", "0"], { stdio: ["ignore", "pipe", "pipe"] });
    let saida = "";
    const linha = await new Promise<string>((ok, falha) => {
      p.stdout.on("data", (d) => {
        saida += d;
        if (saida.includes("\n")) ok(saida);
      });
      p.once("exit", (code) => falha(new Error(`saiu com ${code}`)));
    });
    expect(linha).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/\n$/);
    const r = await fetch(`${linha.trim()}v1/me`);
    expect(r.status).toBe(401);
    const fim = new Promise<number | null>((ok) => p.once("exit", (code) => ok(code)));
    p.kill("SIGTERM");
    expect(await fim).toBe(0);
    expect(saida).toBe(linha);
  }, 20000);
});
