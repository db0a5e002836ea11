// The sticker store against the real REST client with a scripted server and the page's own local storage.
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  CHAVE_DOS_PACOTES,
  CHAVE_DOS_RECENTES,
  carregarFigurinhas,
  figurinhas,
  lembrarFigurinha,
  type Pacote,
  pacotesVisiveis,
} from "../../../src/core/preferencias/figurinhas";
import { host } from "../hostFalso";
import { caminho, entrar, instalarRest, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

const fig = (stickerId: string, packId = "pk") => ({
  packId,
  stickerId,
  url: `https://s/${stickerId}`,
  emoji: "🙂",
  animated: false,
});
const pacote = (id: string, campos: Partial<Pacote> = {}): Pacote => ({
  id,
  title: id,
  coverUrl: null,
  kind: "official",
  installed: false,
  mine: false,
  stickers: [fig("a", id)],
  ...campos,
});

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  localStorage.clear();
  figurinhas.set({ pacotes: [], recentes: [], carregado: false });
});

describe("the first read from local storage", () => {
  it.each([
    ["stored packs and recent stickers", JSON.stringify([pacote("p1")]), JSON.stringify([fig("x")]), 1, 1],
    ["unreadable values, as empty", "{quebrado", "nada", 0, 0],
  ])("takes %s", async (_caso, pacotes, recentes, nPacotes, nRecentes) => {
    localStorage.setItem(CHAVE_DOS_PACOTES, pacotes);
    localStorage.setItem(CHAVE_DOS_RECENTES, recentes);
    vi.resetModules();
    const { figurinhas: nova } = await import("../../../src/core/preferencias/figurinhas");
    expect(nova.get().pacotes).toHaveLength(nPacotes);
    expect(nova.get().recentes).toHaveLength(nRecentes);
    expect(nova.get().carregado).toBe(false);
  });
});

describe("loading the packs", () => {
  it("asks once per run unless forced; calls meanwhile share the request; the answer is stored", async () => {
    rest.responder = () => ({ status: 200, body: { packs: [pacote("p1"), { title: "sem id" }] } });
    await Promise.all([carregarFigurinhas(), carregarFigurinhas(true)]);
    await carregarFigurinhas();
    expect(rest.pedidos.map(caminho)).toEqual(["/v1/stickers"]);
    expect(figurinhas.get()).toMatchObject({ carregado: true, pacotes: [{ id: "p1" }] });
    expect(JSON.parse(localStorage.getItem(CHAVE_DOS_PACOTES) ?? "[]")).toHaveLength(1);
    await carregarFigurinhas(true);
    expect(rest.pedidos).toHaveLength(2);
  });

  it("keeps the known packs when the request fails", async () => {
    figurinhas.set({ pacotes: [pacote("guardado")] });
    rest.responder = () => ({ status: 500, body: { error: { code: "INTERNAL", message: "x" } } });
    await carregarFigurinhas();
    expect(figurinhas.get()).toMatchObject({ carregado: false, pacotes: [{ id: "guardado" }] });
  });
});

describe("the visible packs", () => {
  it.each<[string, Partial<Pacote>, boolean]>([
    ["an official pack", {}, true],
    ["an empty pack", { stickers: [] }, false],
    ["someone's user pack not installed", { kind: "user" }, false],
    ["an installed user pack", { kind: "user", installed: true }, true],
    ["the user's own pack", { kind: "user", mine: true }, true],
  ])("include %s: %s", (_caso, campos, visivel) => {
    expect(pacotesVisiveis([pacote("p", campos)])).toHaveLength(visivel ? 1 : 0);
  });
});

describe("the recent stickers", () => {
  it("keep one entry per sticker at the head, and the 25th distinct one drops the oldest", () => {
    lembrarFigurinha(fig("a"));
    lembrarFigurinha(fig("b"));
    lembrarFigurinha(fig("a"));
    expect(figurinhas.get().recentes.map((f) => f.stickerId)).toEqual(["a", "b"]);
    for (let i = 0; i < 23; i++) lembrarFigurinha(fig(`n${i}`));
    const ids = figurinhas.get().recentes.map((f) => f.stickerId);
    expect(ids).toHaveLength(24);
    expect(ids[0]).toBe("n22");
    expect(ids).not.toContain("b");
    expect(JSON.parse(localStorage.getItem(CHAVE_DOS_RECENTES) ?? "[]")).toHaveLength(24);
  });

  it("tell the same sticker id apart in different packs", () => {
    lembrarFigurinha(fig("a", "p1"));
    lembrarFigurinha(fig("a", "p2"));
    expect(figurinhas.get().recentes).toHaveLength(2);
  });
});
