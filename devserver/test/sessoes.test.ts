import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, esperar, parear, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

const dispositivo = { deviceId: "pc-1", deviceName: "Notebook", platform: "desktop" };
const consultar = (p: any) => c.post("/v1/auth/qr/poll", { pairingId: p.pairingId, secret: p.secret, privacyPolicyVersion: "2026-10-04.2" });

describe("pareamento por QR", () => {
  it("espera, aprova com a chave do QR e entrega a sessão uma única vez", async () => {
    const inicio = await c.post("/v1/auth/qr/start", { device: dispositivo });
    expect(inicio.status).toBe(200);
    expect(inicio.corpo).toMatchObject({ pairingId: expect.any(String), secret: expect.any(String), expiresIn: 120 });
    expect(Date.parse(inicio.corpo.expiresAt)).toBeGreaterThan(Date.now());

    const espera = await consultar(inicio.corpo);
    expect(espera.status).toBe(200);
    expect(espera.corpo.status).not.toMatch(/APPROVED|EXPIRED/);

    const lista = await c.dev("GET", "/pareamentos");
    expect(lista.corpo.pareamentos.map((p: any) => p.qr)).toContain(inicio.corpo.qr);

    const chave = "A".repeat(43);
    const ap = await c.dev("POST", "/pareamentos/aprovar", { qr: `${inicio.corpo.qr}&k=${chave}` });
    expect(ap.corpo).toMatchObject({ userId: "u-ana", chaveHistorico: true });

    const aprovado = await consultar(inicio.corpo);
    expect(aprovado.corpo.status).toBe("APPROVED");
    const auth = aprovado.corpo.auth;
    expect(auth).toMatchObject({ user: { id: "u-ana", name: "Ana Souza" }, sessionId: ap.corpo.sessionId });
    expect(typeof auth.accessToken).toBe("string");
    expect(typeof auth.refreshToken).toBe("string");
    expect(Date.parse(auth.accessTokenExpiresAt)).toBeGreaterThan(Date.now());

    const eu = await c.pedir("GET", "/v1/me", undefined, auth.accessToken);
    expect(eu.corpo).toMatchObject({ id: "u-ana", username: "ana", phone: "+5511987654321" });
    expect((await consultar(inicio.corpo)).status).toBe(404);
  });

  it.each([
    ["desconhecido", { pairingId: "par_nada", secret: "x" }],
    ["com segredo errado", null],
  ])("responde 404 a um pareamento %s", async (_, pedido) => {
    const inicio = await c.post("/v1/auth/qr/start", { device: dispositivo });
    const r = await consultar(pedido ?? { pairingId: inicio.corpo.pairingId, secret: "errado" });
    expect(r.status).toBe(404);
    expect(r.corpo.error.code).toBe("NOT_FOUND");
  });

  it.each([
    ["com outra versão da política", "2025-01-01.1"],
    ["com a versão da política num número", 20261004],
    ["com a versão da política nula", null],
  ])("não entrega a sessão %s e a entrega quando a versão vem certa", async (_, versao) => {
    const inicio = await c.post("/v1/auth/qr/start", { device: dispositivo });
    await c.dev("POST", "/pareamentos/aprovar", { qr: inicio.corpo.qr });
    const errada = await c.post("/v1/auth/qr/poll", { pairingId: inicio.corpo.pairingId, secret: inicio.corpo.secret, privacyPolicyVersion: versao });
    expect(errada.status).toBe(400);
    expect(errada.corpo.error).toMatchObject({ code: "VALIDATION_ERROR", details: { field: "privacyPolicyVersion" } });
    const certa = await consultar(inicio.corpo);
    expect(certa.corpo.status).toBe("APPROVED");
    const sessoes = (await c.dev("GET", "/sessoes")).corpo.sessoes;
    expect(sessoes.find((x: any) => x.id === certa.corpo.auth.sessionId)).toMatchObject({ privacyPolicyVersion: "2026-10-04.2" });
  });

  it("sem a versão da política, toma a atual", async () => {
    const inicio = await c.post("/v1/auth/qr/start", { device: dispositivo });
    await c.dev("POST", "/pareamentos/aprovar", { qr: inicio.corpo.qr });
    const r = await c.post("/v1/auth/qr/poll", { pairingId: inicio.corpo.pairingId, secret: inicio.corpo.secret });
    expect(r.corpo.status).toBe("APPROVED");
  });

  it("diz EXPIRED depois do prazo e não deixa aprovar", async () => {
    await c.dev("POST", "/config", { pareamentoSegundos: 1 });
    const inicio = await c.post("/v1/auth/qr/start", { device: dispositivo });
    await esperar(1100);
    expect((await consultar(inicio.corpo)).corpo.status).toBe("EXPIRED");
    expect((await c.dev("POST", "/pareamentos/aprovar", { qr: inicio.corpo.qr })).status).toBe(409);
  });

  it.each([
    [{ device: { ...dispositivo, platform: "geladeira" } }],
    [{ device: { deviceName: "x", platform: "desktop" } }],
    [{}],
  ])("recusa um início inválido com VALIDATION_ERROR (%j)", async (corpo) => {
    const r = await c.post("/v1/auth/qr/start", corpo);
    expect(r.status).toBe(400);
    expect(r.corpo.error).toMatchObject({ code: "VALIDATION_ERROR", message: expect.any(String), details: expect.any(Object) });
  });

  it("aprova sozinho o primeiro pareamento quando o celular está no automático", async () => {
    await c.dev("POST", "/config", { celular: { aprovarAutomaticoMs: 100 } });
    const inicio = await c.post("/v1/auth/qr/start", { device: dispositivo });
    await esperar(300);
    expect((await consultar(inicio.corpo)).corpo.status).toBe("APPROVED");
    const segundo = await c.post("/v1/auth/qr/start", { device: dispositivo });
    await esperar(300);
    expect((await consultar(segundo.corpo)).corpo.status).not.toBe("APPROVED");
  });
});

describe("tokens e sessões", () => {
  it("recusa pedidos sem token, com token desconhecido e com token vencido", async () => {
    const { auth } = await parear(s.origem);
    expect((await c.pedir("GET", "/v1/me", undefined, null)).corpo.error.code).toBe("UNAUTHENTICATED");
    expect((await c.pedir("GET", "/v1/me", undefined, "at_falso")).corpo.error.code).toBe("UNAUTHENTICATED");
    await c.dev("POST", "/tokens/expirar", {});
    const r = await c.pedir("GET", "/v1/me", undefined, auth.accessToken);
    expect(r.status).toBe(401);
    expect(r.corpo.error.code).toBe("TOKEN_EXPIRED");
  });

  it("dá ao token de acesso a vida configurada", async () => {
    await c.dev("POST", "/config", { acessoSegundos: 1 });
    const { auth } = await parear(s.origem);
    expect(Date.parse(auth.accessTokenExpiresAt) - Date.now()).toBeLessThanOrEqual(1000);
    await esperar(1100);
    expect((await c.pedir("GET", "/v1/me", undefined, auth.accessToken)).corpo.error.code).toBe("TOKEN_EXPIRED");
  });

  it("renova com rotação e recusa o token de renovação já usado", async () => {
    const { auth } = await parear(s.origem, undefined, "pc-r");
    await c.dev("POST", "/tokens/expirar", {});
    const nova = await c.post("/v1/auth/refresh", { refreshToken: auth.refreshToken, deviceId: "pc-r" });
    expect(nova.status).toBe(200);
    expect(nova.corpo).toMatchObject({ user: { id: "u-ana" }, sessionId: auth.sessionId });
    expect(nova.corpo.refreshToken).not.toBe(auth.refreshToken);
    expect((await c.pedir("GET", "/v1/me", undefined, nova.corpo.accessToken)).status).toBe(200);

    const reuso = await c.post("/v1/auth/refresh", { refreshToken: auth.refreshToken, deviceId: "pc-r" });
    expect(reuso.status).toBe(401);
    expect(reuso.corpo.error.code).toBe("UNAUTHENTICATED");
    expect((await c.post("/v1/auth/refresh", { refreshToken: nova.corpo.refreshToken, deviceId: "pc-r" })).status).toBe(200);
  });

  it("recusa renovar de outro aparelho", async () => {
    const { auth } = await parear(s.origem, undefined, "pc-a");
    expect((await c.post("/v1/auth/refresh", { refreshToken: auth.refreshToken, deviceId: "pc-b" })).status).toBe(401);
  });

  it.each([
    ["pelo celular", async (sessionId: string) => c.dev("POST", `/sessoes/${sessionId}/revogar`)],
    ["pela saída do próprio computador", async (_: string, token: string) => c.pedir("POST", "/v1/auth/logout", {}, token)],
  ])("encerra a sessão %s: pedidos e renovação dizem SESSION_REVOKED", async (_, encerrar) => {
    const { auth } = await parear(s.origem);
    const outra = await parear(s.origem, undefined, "pc-2");
    await encerrar(auth.sessionId, auth.accessToken);
    const r = await c.pedir("GET", "/v1/me", undefined, auth.accessToken);
    expect(r.status).toBe(401);
    expect(r.corpo.error.code).toBe("SESSION_REVOKED");
    const ren = await c.post("/v1/auth/refresh", { refreshToken: auth.refreshToken, deviceId: "pc-teste" });
    expect(ren.corpo.error.code).toBe("SESSION_REVOKED");
    expect((await outra.cliente.get("/v1/me")).status).toBe(200);
  });

  it("não mostra tokens nem chaves no despejo do estado", async () => {
    const { auth, chave } = await parear(s.origem);
    const texto = JSON.stringify((await c.dev("GET", "/estado")).corpo);
    for (const segredo of [auth.accessToken, auth.refreshToken, chave]) expect(texto).not.toContain(segredo);
  });
});
