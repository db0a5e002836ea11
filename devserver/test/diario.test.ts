import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, parear, pedirAck, recusa, socket, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

const diario = async (filtro = "") => (await c.dev("GET", `/diario${filtro}`)).corpo;

describe("diário do que os clientes mandaram", () => {
  it("anota pedidos REST com método, caminho, consulta e corpo, e nunca um token ou segredo", async () => {
    const ana = await parear(s.origem);
    await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=5");
    const renovado = await ana.cliente.post("/v1/auth/refresh", { refreshToken: ana.auth.refreshToken, deviceId: "pc-teste" });
    await ana.cliente.get("/v1/nao-existe");

    const { entradas } = await diario("?tipo=rest");
    expect(entradas.map((e: any) => `${e.metodo} ${e.caminho}`)).toEqual([
      "POST /v1/auth/qr/start", "POST /v1/auth/qr/poll", "GET /v1/conversations/dm_ana_bruno/messages",
      "POST /v1/auth/refresh", "GET /v1/nao-existe",
    ]);
    const [inicio, poll, pagina, renovacao, desconhecida] = entradas;
    expect(inicio.corpo.device).toMatchObject({ deviceId: "pc-teste", platform: "desktop" });
    expect(poll.corpo).toMatchObject({ pairingId: expect.any(String), secret: expect.stringMatching(/^oculto:[0-9a-f]{8}$/) });
    expect(pagina).toMatchObject({ query: { limit: "5" }, corpo: null, rota: "GET /v1/conversations/{conversationId}/messages" });
    expect(pagina.token).toMatch(/^oculto:[0-9a-f]{8}$/);
    expect(renovacao.corpo).toEqual({ refreshToken: expect.stringMatching(/^oculto:/), deviceId: "pc-teste" });
    expect(desconhecida.rota).toBeNull();

    const texto = JSON.stringify(await diario());
    for (const segredo of [ana.auth.accessToken, ana.auth.refreshToken, renovado.corpo.accessToken, renovado.corpo.refreshToken]) {
      expect(texto).not.toContain(segredo);
    }
  });

  it("anota apertos de mão com a presença do token e o resultado, e eventos com dados, confirmação e resposta", async () => {
    const ana = await parear(s.origem);
    await c.dev("DELETE", "/diario");
    expect(await recusa(socket(s.origem, ""))).toBe("UNAUTHENTICATED");
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    sa.emit("typing:start", { conversationId: "dm_ana_bruno" });
    const ack = await pedirAck(sa, "message:send", { clientMessageId: randomUUID(), conversationId: "dm_ana_bruno", type: "TEXT", content: "oi" });
    sa.disconnect();

    const apertos = (await diario("?tipo=aperto")).entradas;
    expect(apertos).toMatchObject([
      { auth: { token: "" }, resultado: "UNAUTHENTICATED" },
      { auth: { token: expect.stringMatching(/^oculto:/) }, resultado: "aceito", sessionId: ana.auth.sessionId, userId: "u-ana" },
    ]);
    const eventos = (await diario("?tipo=socket")).entradas;
    expect(eventos).toMatchObject([
      { evento: "typing:start", dados: { conversationId: "dm_ana_bruno" }, ack: false, sessionId: ana.auth.sessionId },
      { evento: "message:send", dados: { content: "oi" }, ack: true, resposta: { message: { id: ack.message.id } } },
    ]);
    expect(JSON.stringify(apertos)).not.toContain(ana.auth.accessToken);
  });

  it("filtra por número, evento e começo do caminho, e se esvazia ao limpar e ao reiniciar", async () => {
    const ana = await parear(s.origem);
    const { ultimo } = await diario();
    await ana.cliente.get("/v1/me");
    await ana.cliente.get("/v1/conversations");
    expect((await diario(`?desde=${ultimo}`)).entradas.map((e: any) => e.caminho)).toEqual(["/v1/me", "/v1/conversations"]);
    expect((await diario("?caminho=/v1/conv")).entradas.map((e: any) => e.caminho)).toEqual(["/v1/conversations"]);
    expect((await diario("?evento=message:send")).entradas).toEqual([]);
    await c.dev("DELETE", "/diario");
    expect((await diario()).entradas).toEqual([]);
    await ana.cliente.get("/v1/me");
    await c.dev("POST", "/reiniciar", {});
    expect((await diario()).entradas).toEqual([]);
  });
});
