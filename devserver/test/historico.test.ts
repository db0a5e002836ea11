import { createRequire } from "node:module";
import { gunzipSync } from "node:zlib";
import { beforeAll, describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, esperar, novaChave, parear, proximo, servidor, socket, usarServidor } from "./apoio.js";

const sodium = createRequire(import.meta.url)("libsodium-wrappers") as typeof import("libsodium-wrappers");

let s: ServidorAtivo;
let c: Cliente;
beforeAll(async () => {
  await sodium.ready;
});
usarServidor((ativo) => ({ s, c } = ativo));

function abrir(arquivo: Buffer, chave: string): any {
  expect(arquivo.subarray(0, 4).toString("ascii")).toBe("TMB1");
  const nonce = arquivo.subarray(4, 28);
  const claro = sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, arquivo.subarray(28), null, nonce, Buffer.from(chave, "base64url"));
  return JSON.parse(gunzipSync(claro).toString("utf8"));
}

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
    const doc = abrir(bytes, ana.chave);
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

    expect(() => abrir(bytes, novaChave())).toThrow();
    expect((await ana.cliente.post(`/v1/history/${envio.corpo.transferId}/done`, {})).status).toBe(204);
    expect((await ana.cliente.get("/v1/history")).corpo.transfers).toEqual([]);
  });

  it("deixa fora do arquivo o que a pessoa limpou da conversa", async () => {
    const ana = await parear(s.origem);
    const limpa = await c.dev("POST", "/conversas/grp_familia/limpar", { userId: "u-ana" });
    await c.dev("POST", "/mensagens", { de: "u-carla", conversationId: "grp_familia", content: "depois da limpeza" });
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId });
    const lista = (await ana.cliente.get("/v1/history")).corpo.transfers;
    const doc = abrir(Buffer.from(await (await fetch(lista.find((t: any) => t.id === envio.corpo.transferId).downloadUrl)).arrayBuffer()), ana.chave);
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
    const doc = abrir(Buffer.from(await (await fetch(lista[0].downloadUrl)).arrayBuffer()), ana.chave);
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
