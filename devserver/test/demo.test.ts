import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { randomUUID } from "node:crypto";
import { abrirArquivo, baixarArquivo, Cliente, conectado, ID_DE_MIDIA, parear, pedirAck, proximo, servidor, socket } from "./apoio.js";

let s: ServidorAtivo;
beforeAll(async () => {
  s = await servidor({ demo: true, semente: "demo", config: { celular: { conversaAutomaticaMs: null } } });
});
afterAll(() => s.fechar());

describe("semente de demonstração", () => {
  it("entrega uma conta coerente: ids únicos e crescentes no tempo, respostas e conversas existentes", async () => {
    const marina = await parear(s.origem);
    expect(marina.auth.user.name).toBe("Marina Costa");
    const sync = (await marina.cliente.get("/v1/sync?limit=1000")).corpo;
    expect(sync.hasMore).toBe(false);
    expect(sync.messages.length).toBeGreaterThan(250);
    const conversas = new Set(sync.conversations.map((c: any) => c.id));
    expect(sync.conversations.map((c: any) => c.type)).toEqual(expect.arrayContaining(["DIRECT", "GROUP", "CHANNEL"]));
    const porId = new Map(sync.messages.map((m: any) => [m.id, m]));
    expect(porId.size).toBe(sync.messages.length);
    const ordenadas = [...sync.messages].sort((a: any, b: any) => a.id - b.id);
    for (let i = 1; i < ordenadas.length; i++) expect(ordenadas[i].createdAt >= ordenadas[i - 1].createdAt).toBe(true);
    for (const m of sync.messages) {
      expect(conversas.has(m.conversationId)).toBe(true);
      if (m.replyToMessageId !== null) expect(m.replyTo?.id).toBe(m.replyToMessageId);
    }
    const tipos = new Set(sync.messages.map((m: any) => m.type));
    for (const t of ["TEXT", "IMAGE", "VIDEO", "DOCUMENT", "STICKER", "SYSTEM", "LOCATION", "CONTACT", "POLL"]) expect(tipos).toContain(t);
    const loja = sync.conversations.find((c: any) => c.peerId === "u-livraria");
    expect(loja.lastMessage.meta.buttons).toHaveLength(3);
  });

  it("traz no histórico do celular conversas antigas que a sincronização não traz, com fotos que baixam", async () => {
    const marina = await parear(s.origem);
    const sincronizadas = new Set((await marina.cliente.get("/v1/sync?limit=1000")).corpo.conversations.map((c: any) => c.id));
    const envio = await new Cliente(s.origem).dev("POST", "/celular/historico", { sessionId: marina.auth.sessionId });
    const doc = await abrirArquivo(await baixarArquivo(marina, envio.corpo.transferId), marina.chave);

    const antigas = doc.conversations.filter((c: any) => !sincronizadas.has(c.id));
    expect(antigas.map((c: any) => c.title).sort()).toEqual(["Antônio Costa", "Sofia Almeida", "Viagem a Bariloche ❄️"]);
    const ids = new Set(antigas.map((c: any) => c.id));
    const linhas = doc.messages.filter((m: any) => ids.has(m.conversationId));
    expect(new Set(linhas.map((m: any) => m.conversationId)).size).toBe(3);
    const fotos = linhas.flatMap((m: any) => m.attachments);
    expect(fotos.length).toBeGreaterThanOrEqual(2);
    for (const f of fotos) expect((await fetch(f.url)).headers.get("content-type")).toBe("image/png");
    for (const c of antigas) expect(c.unreadCount).toBe(0);

    const todos = doc.messages.flatMap((m: any) => m.attachments);
    expect(todos.map((a: any) => a.id).filter((id: string) => !ID_DE_MIDIA.test(id))).toEqual([]);
    expect(todos.find((a: any) => a.type === "VIDEO")).toMatchObject({ mimeType: "video/webm", width: 160, height: 120, durationMs: 2000 });

    // Someone writing in one of them makes the server announce it again.
    const cursor = (await marina.cliente.get("/v1/sync?limit=1000")).corpo.cursor;
    const vo = antigas.find((c: any) => c.title === "Antônio Costa");
    await new Cliente(s.origem).dev("POST", "/mensagens", { de: "u-vo", conversationId: vo.id, content: "Oi, netinha!" });
    const depois = (await marina.cliente.get(`/v1/sync?cursor=${cursor}`)).corpo;
    expect(depois.conversations.map((c: any) => c.id)).toEqual([vo.id]);
    expect(depois.messages.map((m: any) => m.content)).toEqual(["Oi, netinha!"]);
  });

  it("tem pessoas que digitam, escrevem e recebem o que a conta manda", async () => {
    const vivo = await servidor({ demo: true, semente: "demo", config: { celular: { conversaAutomaticaMs: 300, aprovarAutomaticoMs: null } } });
    try {
      const marina = await parear(vivo.origem);
      const sm = socket(vivo.origem, marina.auth.accessToken);
      await conectado(sm);
      const digitando = await proximo(sm, "typing:start", 4000);
      const nova = await proximo(sm, "message:new", 4000);
      expect(nova).toMatchObject({ conversationId: digitando.conversationId, senderId: digitando.userId });
      const entregue = proximo(sm, "message:delivered", 4000);
      const ack = await pedirAck(sm, "message:send", { clientMessageId: randomUUID(), conversationId: nova.conversationId, type: "TEXT", content: "Oi!" });
      expect(await entregue).toMatchObject({ conversationId: nova.conversationId, deliveredUpToId: ack.message.id });
      sm.disconnect();
    } finally {
      await vivo.fechar();
    }
  });
});
