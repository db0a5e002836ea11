import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, parear, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

async function encher(de: string, conversa: string, quantas: number) {
  for (let i = 0; i < quantas; i++) await c.dev("POST", "/mensagens", { de, conversationId: conversa, content: `mensagem ${i}` });
}

async function sincronizarTudo(cli: Cliente, cursor: string | null, limite: number) {
  const paginas: any[] = [];
  for (;;) {
    const q = new URLSearchParams({ limit: String(limite), ...(cursor ? { cursor } : {}) });
    const r = await cli.get(`/v1/sync?${q}`);
    expect(r.status).toBe(200);
    paginas.push(r.corpo);
    cursor = r.corpo.cursor;
    if (!r.corpo.hasMore) return { paginas, cursor };
  }
}

describe("sincronização por cursor", () => {
  it("entrega tudo em páginas do tamanho pedido e, depois, só o que mudou", async () => {
    const ana = await parear(s.origem);
    await encher("u-bruno", "dm_ana_bruno", 12);
    const { paginas, cursor } = await sincronizarTudo(ana.cliente, null, 5);
    expect(paginas.length).toBeGreaterThan(2);
    for (const p of paginas) expect(p.conversations.length + p.messages.length).toBeLessThanOrEqual(5 + p.conversations.length);
    const ids = paginas.flatMap((p) => p.messages.map((m: any) => m.id));
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.length).toBe(16);
    const conversas = new Set(paginas.flatMap((p) => p.conversations.map((x: any) => x.id)));
    expect([...conversas].sort()).toEqual(["can_noticias", "dm_ana_bruno", "dm_ana_joao", "grp_familia"]);

    const nada = await ana.cliente.get(`/v1/sync?limit=500&cursor=${cursor}`);
    expect(nada.corpo).toMatchObject({ conversations: [], messages: [], removedConversationIds: [], hasMore: false });

    await c.dev("POST", "/mensagens", { de: "u-carla", conversationId: "grp_familia", content: "novidade" });
    const depois = await ana.cliente.get(`/v1/sync?limit=500&cursor=${nada.corpo.cursor}`);
    expect(depois.corpo.messages.map((m: any) => m.content)).toEqual(["novidade"]);
    expect(depois.corpo.conversations).toEqual([expect.objectContaining({ id: "grp_familia", unreadCount: 2 })]);
  });

  it("informa conversas de que o usuário saiu e não as entrega mais", async () => {
    const ana = await parear(s.origem);
    const { cursor } = await sincronizarTudo(ana.cliente, null, 500);
    await c.dev("DELETE", "/conversas/grp_familia/membros/u-ana?atorId=u-carla");
    const r = await ana.cliente.get(`/v1/sync?limit=500&cursor=${cursor}`);
    expect(r.corpo.removedConversationIds).toEqual(["grp_familia"]);
    expect(r.corpo.conversations.map((x: any) => x.id)).not.toContain("grp_familia");
    expect((await ana.cliente.get("/v1/conversations/grp_familia")).corpo.error.code).toBe("NOT_A_MEMBER");
  });

  it("recusa cursor ilegível e recomeça com cursor de antes de um reinício", async () => {
    const ana = await parear(s.origem);
    expect((await ana.cliente.get("/v1/sync?cursor=%%%")).status).toBe(400);
    const { cursor } = await sincronizarTudo(ana.cliente, null, 500);
    await c.dev("POST", "/reiniciar", { semente: "basica" });
    const nova = await parear(s.origem);
    const r = await nova.cliente.get(`/v1/sync?limit=500&cursor=${cursor}`);
    expect(r.corpo.messages.length).toBe(4);
  });

  it("conta não lidas e segue a posição de leitura", async () => {
    const ana = await parear(s.origem);
    await encher("u-bruno", "dm_ana_bruno", 3);
    let conversa = (await ana.cliente.get("/v1/conversations/dm_ana_bruno")).corpo;
    expect(conversa.unreadCount).toBe(4);
    expect(conversa).toMatchObject({ type: "DIRECT", peerId: "u-bruno", title: "Bruno Lima", memberCount: 2 });
    expect((await ana.cliente.post("/v1/conversations/dm_ana_bruno/read", { lastReadMessageId: conversa.lastMessage.id })).status).toBe(204);
    conversa = (await ana.cliente.get("/v1/conversations/dm_ana_bruno")).corpo;
    expect(conversa).toMatchObject({ unreadCount: 0, lastReadMessageId: conversa.lastMessage.id });
  });
});

describe("páginas de uma conversa", () => {
  it.each([
    ["mais novas", "", (ids: number[]) => ids.slice(-10), true],
    ["antes de um id", "&beforeId=POS10", (ids: number[]) => ids.slice(0, 10), false],
    ["em volta de um id", "&around=POS15", (ids: number[]) => ids.slice(10, 20), true],
  ])("devolve as %s em ordem", async (_, consulta, esperado, temMais) => {
    const ana = await parear(s.origem);
    await encher("u-bruno", "dm_ana_bruno", 28);
    const todas = (await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=100")).corpo.messages.map((m: any) => m.id);
    expect(todas.length).toBe(30);
    const q = consulta.replace(/POS(\d+)/, (_x, i) => String(todas[Number(i)]));
    const r = await ana.cliente.get(`/v1/conversations/dm_ana_bruno/messages?limit=10${q}`);
    expect(r.corpo.messages.map((m: any) => m.id)).toEqual(esperado(todas));
    expect(r.corpo.hasMore).toBe(temMais);
  });

  it("recusa quem não é membro", async () => {
    const davi = await parear(s.origem, "u-davi", "pc-davi");
    const r = await davi.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=10");
    expect(r.status).toBe(403);
    expect(r.corpo.error.code).toBe("NOT_A_MEMBER");
    const envio = await davi.cliente.post("/v1/conversations/dm_ana_bruno/messages", { clientMessageId: randomUUID(), type: "TEXT", content: "oi" });
    expect(envio.corpo.error.code).toBe("NOT_A_MEMBER");
  });
});
