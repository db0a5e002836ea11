import { spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, statSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { Cliente, conectado, parear, proximo, socket, type Entrada, usarServidor } from "./apoio.js";

let s: ServidorAtivo;
let c: Cliente;
let ana: Entrada;
// The update package is built from this stand-in for the next version's executable, written without the execute
// bit so the tests see the server set it.
const binarioProximo = join(mkdtempSync(join(tmpdir(), "dovuro-proxima-")), "dovuro-zezirezov");
writeFileSync(binarioProximo, "#!/bin/sh\necho 0.3.1\n", { mode: 0o644 });
process.env.DOVURO_BINARIO_PROXIMO = binarioProximo;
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
  const nome = "dovuro-zezirezov-0.3.1-linux-x86_64.tar.gz";

  async function oferta() {
    const info = (await c.dev("GET", "/atualizacao")).corpo;
    const manifesto: any = await (await fetch(info.manifesto)).json();
    const pacote = Buffer.from(await (await fetch(manifesto.url)).arrayBuffer());
    return { info, manifesto, pacote };
  }

  /** `minisign -V -p <chave> -m <pacote>`, the signature beside the package under the name minisign looks for. */
  function verificar(info: any, pacote: Buffer, assinatura: string) {
    const dir = mkdtempSync(join(tmpdir(), "dovuro-min-"));
    writeFileSync(join(dir, "chave.pub"), info.arquivoChavePublica);
    writeFileSync(join(dir, nome), pacote);
    writeFileSync(join(dir, `${nome}.minisig`), Buffer.from(assinatura, "base64"));
    return spawnSync("minisign", ["-V", "-p", join(dir, "chave.pub"), "-m", join(dir, nome)], { encoding: "utf8" });
  }

  function desempacotar(pacote: Buffer): string {
    const dir = mkdtempSync(join(tmpdir(), "dovuro-pacote-"));
    writeFileSync(join(dir, "pacote.tar.gz"), pacote);
    mkdirSync(join(dir, "versao"));
    const r = spawnSync("tar", ["-xzf", join(dir, "pacote.tar.gz"), "-C", join(dir, "versao")], { encoding: "utf8" });
    expect(r.stderr).toBe("");
    expect(r.status).toBe(0);
    return join(dir, "versao");
  }

  it("publica um manifesto cujo pacote confere com a chave pública (minisign)", async () => {
    const info = (await c.dev("POST", "/atualizacao", { versao: "0.3.1", notas: "Novidades" })).corpo;
    expect(Buffer.from(info.chavePublica, "base64").toString()).toBe(info.arquivoChavePublica);
    expect(info.chavePublica).toHaveLength(152);
    const m: any = await (await fetch(info.manifesto)).json();
    const url = `${s.origem}/atualizacao/pacotes/${nome}`;
    expect(m).toEqual({
      version: "0.3.1", notes: "Novidades", pub_date: expect.stringMatching(/^\d{4}-\d\d-\d\dT/), url, signature: expect.any(String),
      platforms: { "linux-x86_64": { url, signature: m.signature } },
    });
    const pacote = Buffer.from(await (await fetch(m.url)).arrayBuffer());
    expect(info.pacote).toEqual({ nome, url, bytes: pacote.length });
    const ok = verificar(info, pacote, m.signature);
    expect(ok.status).toBe(0);
    expect(ok.stdout).toMatch(new RegExp(`^Trusted comment: timestamp:\\d+\tfile:${nome}\tversion:0\\.3\\.1$`, "m"));
    expect(verificar(info, Buffer.concat([pacote, Buffer.from("x")]), m.signature).status).not.toBe(0);
  });

  it("oferece por padrão a própria versão do build", async () => {
    expect(((await (await fetch(`${s.origem}/atualizacao/manifesto.json`)).json()) as any).version).toBe("0.3.0");
  });

  it.each([
    [0, ["dovuro-zezirezov"]],
    [300_000, ["dovuro-zezirezov", "preenchimento.bin"]],
  ])("com preenchimento de %i bytes o pacote desempacota no executável com modo 0755", async (preenchimentoBytes, arquivos) => {
    await c.dev("POST", "/atualizacao", { versao: "0.3.1", preenchimentoBytes });
    const { info, manifesto, pacote } = await oferta();
    expect(pacote.length).toBeGreaterThanOrEqual(preenchimentoBytes);
    if (preenchimentoBytes) expect(pacote.length).toBeLessThan(preenchimentoBytes + 4096);
    const pasta = desempacotar(pacote);
    expect(readdirSync(pasta).sort()).toEqual(arquivos);
    expect(statSync(join(pasta, "dovuro-zezirezov")).mode & 0o777).toBe(0o755);
    expect(readFileSync(join(pasta, "dovuro-zezirezov"))).toEqual(readFileSync(binarioProximo));
    // The padding is part of what is signed, so it must not be drawn again per download.
    expect(Buffer.from(await (await fetch(manifesto.url)).arrayBuffer())).toEqual(pacote);
    expect(verificar(info, pacote, manifesto.signature).status).toBe(0);
  });

  it("monta o pacote de novo quando o binário muda", async () => {
    await c.dev("POST", "/atualizacao", { versao: "0.3.1" });
    await oferta();
    writeFileSync(binarioProximo, "#!/bin/sh\necho 0.3.1 recompilado\n");
    utimesSync(binarioProximo, new Date(), new Date(Date.now() + 60_000));
    const { info, manifesto, pacote } = await oferta();
    expect(readFileSync(join(desempacotar(pacote), "dovuro-zezirezov"), "utf8")).toContain("recompilado");
    expect(verificar(info, pacote, manifesto.signature).status).toBe(0);
  });

  it("diz a versão que o próprio binário empacotado diz de si", async () => {
    expect((await c.dev("GET", "/atualizacao")).corpo.versaoDoBinario).toBeNull(); // not runnable
    chmodSync(binarioProximo, 0o755);
    try {
      expect((await c.dev("GET", "/atualizacao")).corpo.versaoDoBinario).toMatch(/^0\.3\.1\b/);
    } finally {
      chmodSync(binarioProximo, 0o644);
    }
  });

  it("sem o binário, o manifesto ainda sai e o pacote diz o que falta", async () => {
    await c.dev("POST", "/atualizacao", { versao: "0.3.1" });
    renameSync(binarioProximo, `${binarioProximo}.fora`);
    try {
      const m: any = await (await fetch(`${s.origem}/atualizacao/manifesto.json`)).json();
      expect(m).toMatchObject({ version: "0.3.1", signature: "" });
      const r = await fetch(m.url);
      expect(r.status).toBe(503);
      expect(((await r.json()) as any).error.message).toContain("DOVURO_BINARIO_PROXIMO");
      expect((await c.dev("GET", "/atualizacao")).corpo.pacote).toBeNull();
    } finally {
      renameSync(`${binarioProximo}.fora`, binarioProximo);
    }
  });

  it.each(["assinatura", "pacote"])("com o defeito %j, minisign -V recusa o que é servido", async (defeito) => {
    await c.dev("POST", "/atualizacao", { versao: "0.3.1", defeito });
    const { info, manifesto, pacote } = await oferta();
    expect(info.defeito).toBe(defeito);
    expect(info.pacote.bytes).toBe(pacote.length);
    expect(verificar(info, pacote, manifesto.signature).status).not.toBe(0);
    await c.dev("POST", "/atualizacao", { defeito: null });
    const boa = await oferta();
    expect(verificar(boa.info, boa.pacote, boa.manifesto.signature).status).toBe(0);
  });

  it.each([
    [{ versao: "0.3.1", defeito: "outro" }],
    [{ versao: "0.3.1", preenchimentoBytes: -1 }],
    [{ versao: "0.3.1", preenchimentoBytes: 1.5 }],
    [{ versao: "0.3.1", preenchimentoBytes: "10" }],
  ])("recusa %j e nada muda", async (pedido) => {
    expect((await c.dev("POST", "/atualizacao", pedido)).status).toBe(400);
    expect((await c.dev("GET", "/atualizacao")).corpo).toMatchObject({ versao: "0.3.0", defeito: null, preenchimentoBytes: 0 });
  });

  it("/dev/reiniciar volta versão, notas, defeito e preenchimento ao padrão", async () => {
    await c.dev("POST", "/atualizacao", { versao: "0.3.1", notas: "Novidades", defeito: "pacote", preenchimentoBytes: 1000 });
    await c.dev("POST", "/reiniciar", { semente: "basica" });
    expect((await c.dev("GET", "/atualizacao")).corpo).toMatchObject({
      versao: "0.3.0", notas: "Correções e melhorias.", defeito: null, preenchimentoBytes: 0,
    });
  });

  it.each([
    ["GET /atualizacao/manifesto.json", "/atualizacao/manifesto.json"],
    ["GET /atualizacao/pacotes/{nome}", `/atualizacao/pacotes/${nome}`],
  ])("%s falha, atrasa e entra no diário", async (rota, caminho) => {
    await c.dev("POST", "/atualizacao", { versao: "0.3.1" });
    await c.dev("POST", "/falhas", { rota, vezes: 1, status: 503 });
    await c.dev("POST", "/falhas", { rota, vezes: 1, atrasoMs: 300 });
    const falha = await fetch(`${s.origem}${caminho}`);
    expect(falha.status).toBe(503);
    expect(((await falha.json()) as any).error.code).toBe("INTERNAL");
    const inicio = Date.now();
    expect((await fetch(`${s.origem}${caminho}`)).status).toBe(200);
    expect(Date.now() - inicio).toBeGreaterThanOrEqual(290);
    await c.dev("POST", "/falhas", { rota, vezes: 1, status: 0 });
    await expect(fetch(`${s.origem}${caminho}`)).rejects.toThrow();
    const diario = (await c.dev("GET", `/diario?caminho=${encodeURIComponent(caminho)}`)).corpo.entradas;
    expect(diario.map((e: any) => [e.tipo, e.metodo, e.caminho, e.rota])).toEqual(Array(3).fill(["rest", "GET", caminho, rota]));
  });
});
