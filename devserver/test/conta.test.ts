import { spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, parear, proximo, socket, type Entrada, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
let ana: Entrada;
const temMinisign = spawnSync("minisign", ["-v"]).status === 0;
usarServidor((ativo) => ({ s, c } = ativo));
beforeEach(async () => {
  ana = await parear(s.origem);
});

describe("pessoas", () => {
  it.each([
    ["br", ["u-bruno"]],
    ["@carla", ["u-carla"]],
    ["pao", ["u-padaria"]],
    ["21 91234-5678", ["u-bruno"]],
    ["5678", []],
    ["b", []],
  ])("busca %j pelo nome, usuário ou telefone completo", async (q, ids) => {
    const r = await ana.cliente.get(`/v1/users/search?q=${encodeURIComponent(q)}&limit=20`);
    expect(r.corpo.users.map((u: any) => u.id)).toEqual(ids);
  });

  it("mostra o perfil com os dados de empresa", async () => {
    const r = await ana.cliente.get("/v1/users/u-padaria");
    expect(r.corpo).toMatchObject({ username: "padaria", businessVerified: true, business: { category: "Padaria", city: "São Paulo", state: "SP" }, lastSeenAt: expect.any(String) });
    expect((await ana.cliente.get("/v1/users/u-ninguem")).status).toBe(404);
  });
});

describe("privacidade", () => {
  it("grava a regra com exceções e devolve as pessoas", async () => {
    const lida = await ana.cliente.get("/v1/me/privacy");
    expect(lida.corpo).toMatchObject({ available: true, rules: { photo: { mode: "EVERYONE", allow: [], deny: [] }, groupAdd: expect.any(Object), calls: expect.any(Object) } });
    const r = await ana.cliente.put("/v1/me/privacy/photo", { mode: "CONTACTS", allowUserIds: ["u-davi"], denyUserIds: ["u-bruno"] });
    expect(r.corpo).toEqual({
      mode: "CONTACTS",
      allow: [expect.objectContaining({ id: "u-davi", name: "Davi Rocha", username: "davi" })],
      deny: [expect.objectContaining({ id: "u-bruno" })],
    });
    expect((await ana.cliente.get("/v1/me/privacy")).corpo.rules.photo.mode).toBe("CONTACTS");
    // Tests read what the account keeps through the control API.
    expect((await c.dev("GET", "/estado")).corpo.privacidade["u-ana"].photo).toEqual({
      mode: "CONTACTS", allow: ["u-davi"], deny: ["u-bruno"],
    });
  });

  it.each([
    ["campo desconhecido", "lastSeen", { mode: "NOBODY" }, 404],
    ["modo desconhecido", "calls", { mode: "AMIGOS" }, 400],
    ["pessoa que não existe", "calls", { mode: "NOBODY", allowUserIds: ["u-x"] }, 400],
    ["a mesma pessoa nas duas listas", "calls", { mode: "CONTACTS", allowUserIds: ["u-davi"], denyUserIds: ["u-davi"] }, 400],
  ])("recusa %s", async (_, campo, corpo, status) => {
    expect((await ana.cliente.put(`/v1/me/privacy/${campo}`, corpo)).status).toBe(status);
  });

  it("diz que ainda não está disponível quando desligada", async () => {
    await c.dev("POST", "/config", { privacidadeDisponivel: false });
    expect((await ana.cliente.get("/v1/me/privacy")).corpo.available).toBe(false);
  });
});

describe("tradução", () => {
  it("traduz sempre igual e lista idiomas", async () => {
    const idiomas = await ana.cliente.get("/v1/translate/languages");
    expect(idiomas.corpo.enabled).toBe(true);
    expect(idiomas.corpo.languages).toContainEqual({ code: "en", name: "Inglês" });
    const r = await ana.cliente.post("/v1/translate", { text: "Oi, tudo bem?", to: "en" });
    expect(r.corpo).toEqual({ text: "[en] Hi, all well?", from: "pt", to: "en" });
    expect((await ana.cliente.post("/v1/translate", { text: "Oi, tudo bem?", to: "en" })).corpo).toEqual(r.corpo);
  });

  it.each([
    ["desligada", { traducao: { ligada: false } }, 503, { code: "FEATURE_UNAVAILABLE" }],
    ["no limite do dia", { traducao: { limiteDiario: 0 } }, 429, { details: { reason: "DAILY_LIMIT" } }],
  ])("recusa quando %s", async (_, config, status, erro) => {
    await c.dev("POST", "/config", config);
    const r = await ana.cliente.post("/v1/translate", { text: "Oi", to: "en" });
    expect(r.status).toBe(status);
    expect(r.corpo.error).toMatchObject(erro);
  });
});

describe("pastas e figurinhas", () => {
  it("lista pastas, avisa quando mudam e some quando desligadas", async () => {
    expect((await ana.cliente.get("/v1/folders")).corpo).toMatchObject({ enabled: true, folders: [{ id: "pst_trabalho", name: "Trabalho" }] });
    const sa = socket(s.origem, ana.auth.accessToken);
    await conectado(sa);
    const aviso = proximo(sa, "folders:changed");
    const pasta = { id: "p1", name: "Trabalho", emoji: "💼", included: [], excluded: [], includeTypes: ["GROUP"], excludeArchived: true, excludeMuted: false, unreadOnly: false };
    await c.dev("POST", "/pastas", { folders: [pasta] });
    await aviso;
    sa.disconnect();
    expect((await ana.cliente.get("/v1/folders")).corpo.folders).toEqual([pasta]);
    await c.dev("POST", "/config", { pastasLigadas: false });
    expect((await ana.cliente.get("/v1/folders")).corpo.enabled).toBe(false);
  });

  it("lista pacotes de figurinhas com imagens servidas", async () => {
    const r = await ana.cliente.get("/v1/stickers");
    const pacote = r.corpo.packs[0];
    expect(pacote).toMatchObject({ id: "pk_basico", kind: "official", installed: true, stickers: expect.any(Array) });
    const img = await fetch(pacote.stickers[0].url);
    expect(img.headers.get("content-type")).toBe("image/svg+xml");
  });
});

describe("atualização", () => {
  it("publica um manifesto cujo pacote confere com a chave pública (minisign)", async () => {
    const info = (await c.dev("POST", "/atualizacao", { versao: "0.3.1", notas: "Novidades" })).corpo;
    expect(Buffer.from(info.chavePublica, "base64").toString()).toBe(info.arquivoChavePublica);
    expect(info.chavePublica).toHaveLength(152);
    const m: any = await (await fetch(info.manifesto)).json();
    expect(m).toMatchObject({ version: "0.3.1", notes: "Novidades", platforms: { "linux-x86_64": { url: expect.any(String), signature: expect.any(String) } } });
    const pacote = Buffer.from(await (await fetch(m.url)).arrayBuffer());
    expect(pacote.length).toBeGreaterThan(0);
    if (!temMinisign) return;
    const dir = mkdtempSync(join(tmpdir(), "dovuro-min-"));
    writeFileSync(join(dir, "pacote"), pacote);
    writeFileSync(join(dir, "chave.pub"), info.arquivoChavePublica);
    writeFileSync(join(dir, "pacote.minisig"), Buffer.from(m.signature, "base64"));
    const ok = spawnSync("minisign", ["-V", "-q", "-p", join(dir, "chave.pub"), "-m", join(dir, "pacote"), "-x", join(dir, "pacote.minisig")]);
    expect(ok.status).toBe(0);
    writeFileSync(join(dir, "pacote"), Buffer.concat([pacote, Buffer.from("x")]));
    expect(spawnSync("minisign", ["-V", "-q", "-p", join(dir, "chave.pub"), "-m", join(dir, "pacote"), "-x", join(dir, "pacote.minisig")]).status).not.toBe(0);
  });
});
