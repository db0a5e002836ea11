import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, parear, servidor, socket, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

const pasta = mkdtempSync(path.join(tmpdir(), "dz-sessoes-"));
afterAll(() => rmSync(pasta, { recursive: true, force: true }));

/** The session still works: its access token, its refresh token and a socket handshake. */
async function continuaValida(origem: string, ana: Awaited<ReturnType<typeof parear>>) {
  const cliente = new Cliente(origem, ana.auth.accessToken);
  expect((await cliente.get("/v1/me")).status).toBe(200);
  const sa = socket(origem, ana.auth.accessToken);
  await conectado(sa);
  sa.disconnect();
  const renovado = await cliente.post("/v1/auth/refresh", { refreshToken: ana.auth.refreshToken, deviceId: "pc-teste" });
  expect(renovado.status).toBe(200);
}

describe("sessões que sobrevivem aos dados", () => {
  it("reiniciar com manterSessoes volta os dados à semente e deixa sessões, tokens e códigos esperando valerem", async () => {
    const ana = await parear(s.origem);
    const antiga = (await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "depois da semente" })).corpo;
    const esperando = await c.post("/v1/auth/qr/start", { device: { deviceId: "pc-2", deviceName: "Outro", platform: "desktop" } });

    expect((await c.dev("POST", "/reiniciar", { semente: "basica", manterSessoes: true })).corpo).toMatchObject({ manterSessoes: true });
    expect((await c.dev("GET", "/estado")).corpo.mensagens).toHaveLength(4);
    expect((await c.dev("GET", "/sessoes")).corpo.sessoes.map((x: any) => x.id)).toEqual([ana.auth.sessionId]);
    await continuaValida(s.origem, ana);
    expect((await c.dev("POST", "/pareamentos/aprovar", { pairingId: esperando.corpo.pairingId })).status).toBe(200);
    const nova = (await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "nova" })).corpo;
    expect(nova.id).toBeGreaterThan(antiga.id);

    await c.dev("POST", "/reiniciar", { semente: "basica" });
    expect((await new Cliente(s.origem, ana.auth.accessToken).get("/v1/me")).status).toBe(401);
    expect((await c.dev("POST", "/reiniciar", { manterSessoes: "sim" })).status).toBe(400);
  });

  it("um servidor com arquivo de sessões aceita depois de reiniciar o processo a sessão da vez anterior", async () => {
    const arquivo = path.join(pasta, "sessoes.json");
    const primeiro = await servidor({ arquivoDeSessoes: arquivo });
    const ana = await parear(primeiro.origem);
    const origem = new Cliente(primeiro.origem);
    const antiga = (await origem.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "antes" })).corpo;
    await primeiro.fechar();

    expect(statSync(arquivo).mode & 0o777).toBe(0o600);
    const texto = readFileSync(arquivo, "utf8");
    for (const segredo of [ana.auth.accessToken, ana.auth.refreshToken, ana.chave]) expect(texto).not.toContain(segredo);

    const segundo = await servidor({ arquivoDeSessoes: arquivo });
    try {
      const sessoes = (await new Cliente(segundo.origem).dev("GET", "/sessoes")).corpo.sessoes;
      expect(sessoes).toMatchObject([{ id: ana.auth.sessionId, userId: "u-ana", temChaveHistorico: false }]);
      await continuaValida(segundo.origem, ana);
      const nova = await new Cliente(segundo.origem).dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", content: "depois" });
      expect(nova.corpo.id).toBeGreaterThan(antiga.id);
    } finally {
      await segundo.fechar();
    }
  });

  it("não inicia com um arquivo de sessões estragado", async () => {
    const arquivo = path.join(pasta, "estragado.json");
    writeFileSync(arquivo, "{não é json");
    await expect(servidor({ arquivoDeSessoes: arquivo })).rejects.toThrow(/arquivo de sessões ilegível/);
  });
});
