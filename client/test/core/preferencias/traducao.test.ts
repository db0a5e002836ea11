// Translation against the real REST client with a scripted server and the page's own local storage.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import {
  CHAVE_DO_CACHE,
  CHAVE_DO_IDIOMA,
  carregarDisponibilidadeDeTraducao,
  escolherIdioma,
  fecharTraducao,
  idiomaDeDestino,
  idiomaDoSistema,
  textoTraduzivel,
  traducoes,
  traduzir,
} from "../../../src/core/preferencias/traducao";
import { host } from "../hostFalso";
import { caminho, entrar, instalarRest, pedidosPara, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

type Registro = Record<string, unknown>;

const msg = (extra: Registro = {}): Registro => ({ key: "p:m1", id: 11, type: "TEXT", content: " Bom dia ", ...extra });
const corpo = (i = 0) => JSON.parse(pedidosPara("/v1/translate")[i]?.body ?? "null");
const errosMostrados = () =>
  avisos
    .get()
    .lista.filter((a) => a.tom === "erro")
    .map((a) => a.texto);
const erro = (status: number, code: string, details: Registro = {}) => ({
  status,
  body: { error: { code, message: code, details } },
});

function traduzindoComo(prefixo: string) {
  rest.responder = (p) => {
    const { text, to } = JSON.parse(p.body ?? "{}");
    return { status: 200, body: { text: `${prefixo}${text}`, from: "pt", to } };
  };
}

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  localStorage.clear();
  localStorage.setItem(CHAVE_DO_IDIOMA, "en");
  traducoes.set({ ligada: null, idiomas: [], abertas: {}, traduzindo: {} });
  avisos.set({ lista: [] });
});

describe("the availability load", () => {
  it("asks once while a request runs, keeps the answer and asks no more", async () => {
    rest.responder = () => ({
      status: 200,
      body: { enabled: true, languages: [{ code: "en", name: "Inglês" }, { name: "sem código" }] },
    });
    await Promise.all([carregarDisponibilidadeDeTraducao(), carregarDisponibilidadeDeTraducao()]);
    await carregarDisponibilidadeDeTraducao();
    expect(rest.pedidos.map(caminho)).toEqual(["/v1/translate/languages"]);
    expect(traducoes.get()).toMatchObject({ ligada: true, idiomas: [{ code: "en", name: "Inglês" }] });
  });

  it("changes nothing on failure, and a later call asks again", async () => {
    rest.responder = () => erro(500, "INTERNAL");
    await carregarDisponibilidadeDeTraducao();
    expect(traducoes.get().ligada).toBeNull();
    rest.responder = () => ({ status: 200, body: { enabled: false, languages: [] } });
    await carregarDisponibilidadeDeTraducao();
    expect(traducoes.get().ligada).toBe(false);
    expect(rest.pedidos).toHaveLength(2);
  });
});

describe("the system language", () => {
  it.each([
    ["pt-BR", "pt"],
    ["EN-us", "en"],
    ["", "pt"],
    ["C", "pt"],
    ["POSIX", "pt"],
  ])("of the tag %j is %j", (etiqueta, esperado) => {
    vi.spyOn(navigator, "language", "get").mockReturnValue(etiqueta);
    expect(idiomaDoSistema()).toBe(esperado);
    vi.restoreAllMocks();
  });
});

describe("the translatable text", () => {
  const enquete = JSON.stringify({
    question: "Pizza?",
    options: [
      { id: "a", text: "Sim" },
      { id: "b", text: "Não" },
    ],
  });
  it.each<[string, Registro, string | null]>([
    ["a text, trimmed", { type: "TEXT", content: "  olá  " }, "olá"],
    ["a photo caption", { type: "IMAGE", content: "praia" }, "praia"],
    ["a blank text", { type: "TEXT", content: "   " }, null],
    ["a deleted message", { type: "TEXT", content: "oi", deletedAt: "2026-01-01T00:00:00Z" }, null],
    ["view-once media", { type: "IMAGE", content: "x", viewOnce: true }, null],
    ["an unavailable message", { type: "TEXT", content: "oi", unavailable: true }, null],
    ["a poll: question and options", { type: "POLL", content: enquete }, "Pizza?\nSim\nNão"],
    ["a poll that cannot be read", { type: "POLL", content: "{quebrado" }, null],
    ...["SYSTEM", "LOCATION", "CONTACT", "STICKER"].map((type): [string, Registro, null] => [
      `a ${type} message`,
      { type, content: "texto" },
      null,
    ]),
  ])("of %s", (_caso, mensagem, esperado) => {
    expect(textoTraduzivel(mensagem)).toBe(esperado);
  });
});

describe("translating a message", () => {
  it("asks once per language: the second time comes from the cache", async () => {
    traduzindoComo("EN ");
    await traduzir(msg());
    expect(corpo()).toEqual({ text: "Bom dia", to: "en", messageId: 11 });
    expect(traducoes.get().abertas["p:m1"]).toEqual({ text: "EN Bom dia", from: "pt", to: "en" });
    fecharTraducao("p:m1");
    expect(traducoes.get().abertas).toEqual({});
    await traduzir(msg());
    expect(pedidosPara("/v1/translate")).toHaveLength(1);
    expect(traducoes.get().abertas["p:m1"]?.text).toBe("EN Bom dia");
    expect(traducoes.get().traduzindo).toEqual({});
  });

  it("closes every shown translation when the language changes, and then asks in the new one", async () => {
    traduzindoComo("T ");
    await traduzir(msg());
    await traduzir(msg({ key: "u:c2", id: null }));
    expect(Object.keys(traducoes.get().abertas)).toEqual(["p:m1", "u:c2"]);
    expect(corpo(1)).toEqual({ text: "Bom dia", to: "en" });
    escolherIdioma("es");
    expect(traducoes.get().abertas).toEqual({});
    await traduzir(msg());
    expect(corpo(2)).toMatchObject({ to: "es" });
    // The system's own language is not stored.
    escolherIdioma(idiomaDoSistema());
    expect(localStorage.getItem(CHAVE_DO_IDIOMA)).toBeNull();
    expect(idiomaDeDestino()).toBe(idiomaDoSistema());
  });

  it("drops the oldest cached translation when the 401st comes in", async () => {
    const cheio = Object.fromEntries(
      Array.from({ length: 400 }, (_, i) => [`p:v${i}|en`, { text: `t${i}`, from: "pt", to: "en" }]),
    );
    localStorage.setItem(CHAVE_DO_CACHE, JSON.stringify(cheio));
    traduzindoComo("EN ");
    await traduzir(msg());
    const cache = JSON.parse(localStorage.getItem(CHAVE_DO_CACHE) ?? "{}");
    const chaves = Object.keys(cache);
    expect(chaves).toHaveLength(400);
    expect(chaves[0]).toBe("p:v1|en");
    expect(chaves.at(-1)).toBe("p:m1|en");
  });

  it("takes an unreadable cache as empty and a cached entry of another language as missing", async () => {
    traduzindoComo("EN ");
    localStorage.setItem(CHAVE_DO_CACHE, "{quebrado");
    await traduzir(msg());
    localStorage.setItem(CHAVE_DO_CACHE, JSON.stringify({ "p:m1|en": { text: "velho", to: "fr" } }));
    await traduzir(msg());
    expect(pedidosPara("/v1/translate")).toHaveLength(2);
    expect(traducoes.get().abertas["p:m1"]?.text).toBe("EN Bom dia");
  });

  it("sends nothing for a message without translatable text", async () => {
    await traduzir(msg({ type: "STICKER" }));
    expect(rest.pedidos).toEqual([]);
  });

  const semRede = () => {
    throw new Error("caiu");
  };
  it.each<[string, () => { status: number; body: unknown }, string, boolean | null]>([
    [
      "the daily limit",
      () => erro(429, "RATE_LIMITED", { reason: "DAILY_LIMIT" }),
      "Você chegou ao limite de traduções de hoje. Amanhã libera de novo.",
      true,
    ],
    ["an unavailable service", () => erro(503, "FEATURE_UNAVAILABLE"), "A tradução não está disponível agora.", false],
    ["any other failure", () => erro(500, "INTERNAL", {}), "INTERNAL", true],
    ["a lost connection", semRede, "Sem conexão com o servidor. Confira a internet.", true],
  ])("shows %s as an error toast and ends the translating mark", async (_caso, resposta, texto, ligada) => {
    traducoes.set({ ligada: true });
    rest.responder = resposta;
    await traduzir(msg());
    expect(errosMostrados()).toEqual([texto]);
    expect(traducoes.get()).toMatchObject({ ligada, abertas: {}, traduzindo: {} });
    expect(localStorage.getItem(CHAVE_DO_CACHE)).toBeNull();
  });

  it("marks the message while its request runs and ignores a second click meanwhile", async () => {
    let responder: (r: { status: number; body: unknown }) => void = () => {};
    rest.responder = () => new Promise((r) => (responder = r));
    const primeira = traduzir(msg());
    await vi.waitFor(() => expect(pedidosPara("/v1/translate")).toHaveLength(1));
    expect(traducoes.get().traduzindo).toEqual({ "p:m1": true });
    await traduzir(msg());
    responder({ status: 200, body: { text: "Good morning", from: "pt", to: "en" } });
    await primeira;
    expect(pedidosPara("/v1/translate")).toHaveLength(1);
    expect(traducoes.get()).toMatchObject({ traduzindo: {}, abertas: { "p:m1": { text: "Good morning" } } });
  });
});
