import { gunzipSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { abrirArquivo, baixarArquivo, Cliente, decifrarArquivo, conectado, esperar, novaChave, parear, proximo, servidor, socket, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

describe("histórico do celular", () => {
  it("monta um arquivo que abre com a chave do QR e traz o que o servidor não tem", async () => {
    await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "antiga, só no celular", soNoCelular: true });
    await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "conteúdo expurgado", purged: true });
    const ana = await parear(s.origem);
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const aviso = proximo(sa, "history:ready");
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId });
    expect(envio.status).toBe(200);
    expect(await aviso).toEqual({ transferId: envio.corpo.transferId });
    sa.disconnect();

    const lista = await ana.cliente.get("/v1/history");
    expect(lista.corpo.transfers).toEqual([expect.objectContaining({ id: envio.corpo.transferId, downloadUrl: expect.any(String) })]);
    const bytes = Buffer.from(await (await fetch(lista.corpo.transfers[0].downloadUrl)).arrayBuffer());
    const doc = await abrirArquivo(bytes, ana.chave);
    expect(doc).toMatchObject({ app: "dovuro-zezirezov", v: 1, userId: "u-ana" });
    expect(doc.conversations.map((x: any) => x.id).sort()).toEqual(["can_noticias", "dm_ana_bruno", "dm_ana_joao", "grp_familia"]);
    expect(doc.users.map((u: any) => u.id)).toEqual(expect.arrayContaining(["u-ana", "u-bruno", "u-carla", "u-davi"]));
    const conteudos = doc.messages.map((m: any) => m.content);
    expect(conteudos).toEqual(expect.arrayContaining(["antiga, só no celular", "conteúdo expurgado", "Oi, Ana! Tudo bem?"]));
    for (const m of doc.messages) {
      expect(m.key).toBe(m.clientMessageId ? `${m.senderId}:${m.clientMessageId}` : `p:${m.publicId}`);
      expect(m).not.toHaveProperty("purged");
      expect(Number.isInteger(m.id)).toBe(true);
    }

    const sync = await ana.cliente.get("/v1/sync?limit=500");
    expect(sync.corpo.messages.map((m: any) => m.content)).not.toContain("antiga, só no celular");
    expect(sync.corpo.messages.find((m: any) => m.purged)).toMatchObject({ content: null, purged: true });

    await expect(abrirArquivo(bytes, novaChave())).rejects.toThrow();
    expect((await ana.cliente.post(`/v1/history/${envio.corpo.transferId}/done`, {})).status).toBe(204);
    expect((await ana.cliente.get("/v1/history")).corpo.transfers).toEqual([]);
  });

  it("deixa fora do arquivo o que a pessoa limpou da conversa", async () => {
    const ana = await parear(s.origem);
    const limpa = await c.dev("POST", "/conversas/grp_familia/limpar", { userId: "u-ana" });
    await c.dev("POST", "/mensagens", { de: "u-carla", conversationId: "grp_familia", content: "depois da limpeza" });
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId });
    const doc = await abrirArquivo(await baixarArquivo(ana, envio.corpo.transferId), ana.chave);
    const doGrupo = doc.messages.filter((m: any) => m.conversationId === "grp_familia");
    expect(doGrupo.map((m: any) => m.content)).toEqual(["depois da limpeza"]);
    expect(doGrupo.every((m: any) => m.id > limpa.corpo.upToId)).toBe(true);
  });

  it("não mostra a transferência a outra sessão e recusa concluí-la", async () => {
    const ana = await parear(s.origem);
    const outra = await parear(s.origem, undefined, "pc-2");
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId });
    expect((await outra.cliente.get("/v1/history")).corpo.transfers).toEqual([]);
    expect((await outra.cliente.post(`/v1/history/${envio.corpo.transferId}/done`, {})).status).toBe(404);
  });

  it("atende o pedido de mandar de novo depois de um instante", async () => {
    await c.dev("POST", "/config", { celular: { historicoAtrasoMs: 50 } });
    const ana = await parear(s.origem);
    expect((await ana.cliente.post("/v1/history/request", {})).status).toBe(204);
    await esperar(200);
    const lista = (await ana.cliente.get("/v1/history")).corpo.transfers;
    expect(lista).toHaveLength(1);
    const doc = await abrirArquivo(await baixarArquivo(ana), ana.chave);
    expect(doc.userId).toBe("u-ana");
  });

  it("não monta arquivo para uma sessão aprovada sem chave no QR", async () => {
    const cli = new Cliente(s.origem);
    const inicio = await cli.post("/v1/auth/qr/start", { device: { deviceId: "x", deviceName: "x", platform: "desktop" } });
    const ap = await c.dev("POST", "/pareamentos/aprovar", { qr: inicio.corpo.qr });
    expect(ap.corpo.chaveHistorico).toBe(false);
    expect((await c.dev("POST", "/celular/historico", { sessionId: ap.corpo.sessionId })).status).toBe(400);
    const outro = await cli.post("/v1/auth/qr/start", { device: { deviceId: "y", deviceName: "y", platform: "desktop" } });
    expect((await c.dev("POST", "/pareamentos/aprovar", { qr: `${outro.corpo.qr}&k=curta` })).status).toBe(400);
  });
});

describe("arquivos com defeito para o caminho de falha do computador", () => {
  // Each defect must fail at a different check of the desktop: the tag, the key, the gzip inside.
  it.each([
    ["corrompido", "não abre com a chave do QR", async (b: Buffer, chave: string) => expect(decifrarArquivo(b, chave)).rejects.toThrow()],
    ["chaveErrada", "não abre com a chave do QR", async (b: Buffer, chave: string) => expect(decifrarArquivo(b, chave)).rejects.toThrow()],
    ["conteudoCorrompido", "abre, mas o gzip de dentro está cortado", async (b: Buffer, chave: string) => {
      const claro = await decifrarArquivo(b, chave);
      expect(() => gunzipSync(claro)).toThrow();
    }],
  ])("%s: começa com TMB1 e %s", async (arquivo, _, conferir) => {
    const ana = await parear(s.origem);
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId, arquivo });
    expect(envio.status).toBe(200);
    const bytes = await baixarArquivo(ana, envio.corpo.transferId);
    expect(bytes.subarray(0, 4).toString("ascii")).toBe("TMB1");
    expect(bytes.length).toBeGreaterThan(44);
    await conferir(bytes, ana.chave);
  });

  it("estraga só o próximo arquivo que o celular subir, venha ele de onde vier", async () => {
    await c.dev("POST", "/config", { celular: { historicoAtrasoMs: 10 } });
    const ana = await parear(s.origem);
    expect((await c.dev("POST", "/config", { celular: { proximoArquivo: "chaveErrada" } })).corpo.celular.proximoArquivo).toBe("chaveErrada");
    // The call's own choice leaves the armed defect for the next upload.
    const pedido = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId, arquivo: "normal" });
    expect((await abrirArquivo(await baixarArquivo(ana, pedido.corpo.transferId), ana.chave)).userId).toBe("u-ana");

    await ana.cliente.post("/v1/history/request", {});
    await esperar(150);
    await expect(abrirArquivo(await baixarArquivo(ana), ana.chave)).rejects.toThrow();
    expect((await c.dev("GET", "/estado")).corpo.config.celular.proximoArquivo).toBe("normal");

    const seguinte = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId });
    expect((await abrirArquivo(await baixarArquivo(ana, seguinte.corpo.transferId), ana.chave)).userId).toBe("u-ana");
  });

  it("recusa um defeito desconhecido sem mudar nada da configuração", async () => {
    const ana = await parear(s.origem);
    const r = await c.dev("POST", "/config", { acessoSegundos: 5, celular: { proximoArquivo: "quebrado" } });
    expect(r.status).toBe(400);
    const config = (await c.dev("GET", "/estado")).corpo.config;
    expect([config.acessoSegundos, config.celular.proximoArquivo]).toEqual([900, "normal"]);
    expect((await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId, arquivo: "quebrado" })).status).toBe(400);
  });
});

describe("histórico grande gerado para medir a importação", () => {
  it("junta conversas que o servidor não tem, com as mensagens pedidas, ids novos e pessoas conhecidas", async () => {
    const ana = await parear(s.origem);
    const inicio = Date.now();
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId, gerar: { conversas: 500, mensagens: 20000 } });
    expect(envio.status).toBe(200);
    // Generous for a loaded machine; on an idle one it takes about a second.
    expect(Date.now() - inicio).toBeLessThan(8000);
    const doc = await abrirArquivo(await baixarArquivo(ana, envio.corpo.transferId), ana.chave);

    const doServidor = new Set((await c.dev("GET", "/estado")).corpo.conversas.map((x: any) => x.id));
    const geradas = doc.conversations.filter((x: any) => !doServidor.has(x.id));
    expect(geradas).toHaveLength(500);
    expect(new Set(geradas.map((x: any) => x.type))).toEqual(new Set(["DIRECT", "GROUP"]));
    const idsGerados = new Set(geradas.map((x: any) => x.id));
    const mensagens = doc.messages.filter((m: any) => idsGerados.has(m.conversationId));
    expect(mensagens).toHaveLength(20000);
    expect(new Set(doc.messages.map((m: any) => m.id)).size).toBe(doc.messages.length);
    expect(new Set(mensagens.map((m: any) => m.conversationId)).size).toBe(500);
    const pessoas = new Set(doc.users.map((u: any) => u.id));
    for (const m of mensagens) {
      expect(m).toMatchObject({ type: "TEXT", key: `p:${m.publicId}`, attachments: [] });
      expect(pessoas.has(m.senderId)).toBe(true);
    }
    for (const x of geradas) for (const membro of x.members) expect(pessoas.has(membro.userId)).toBe(true);

    // The server's own data is untouched, and its next message never reuses an imported id.
    expect((await ana.cliente.get("/v1/sync?limit=1000")).corpo.conversations).toHaveLength(4);
    const nova = await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "depois" });
    expect(nova.corpo.id).toBeGreaterThan(Math.max(...doc.messages.map((m: any) => m.id)));
  }, 20_000);

  it.each([
    [{ conversas: 0, mensagens: 10 }],
    [{ conversas: 5 }],
    [{ conversas: 5, mensagens: 1.5 }],
    [{ conversas: 5, mensagens: 10_000_000 }],
    ["muito"],
  ])("recusa gerar %j", async (gerar) => {
    const ana = await parear(s.origem);
    expect((await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId, gerar })).status).toBe(400);
  });
});
