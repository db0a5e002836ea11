import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Alteracao } from "../../../src/core/comum/diario";
import { estadoCliente, marcarMudanca } from "../../../src/core/comum/estado";
import {
  abrirJanela,
  aplicarAlteracoes,
  type JanelaDaConversa,
  mantenedor,
} from "../../../src/core/leitura/janelaDaConversa";
import { receberMensagens } from "../../../src/core/leitura/sincronizacao";
import type { Mensagem } from "../../../src/registros";
import { host } from "../hostFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);
vi.mock("../../../src/core/conexao/tempoReal", () => ({
  pedirTempoReal: vi.fn(async () => ({})),
  tempoRealConectado: () => false,
  emitirTempoReal: () => {},
}));

const msg = (id: number | null, campos: Partial<Mensagem> = {}): Mensagem => ({
  key: id === null ? `eu:local${String(campos.createdAt ?? "")}` : `p:m${id}`,
  id,
  publicId: id === null ? null : `m${id}`,
  conversationId: "c1",
  senderId: "ana",
  type: "TEXT",
  content: `mensagem ${id}`,
  createdAt: `2026-01-01T00:00:${String(id ?? 59).padStart(2, "0")}Z`,
  ...campos,
});
const ids = (lista: readonly Mensagem[] | null) => lista?.map((m) => m.id ?? m.key) ?? null;
const gravados = (...lista: Mensagem[]): Alteracao => ({ gravados: lista, removidas: [] });

describe("placing a change in the window", () => {
  const local = msg(null, { key: "eu:x", senderId: "eu", localStatus: "PENDING", createdAt: "2026-01-02T00:00:00Z" });
  const tres = [msg(10), msg(11), msg(12)];

  it.each<[string, readonly Mensagem[], number, Alteracao[], (number | string)[] | null]>([
    [
      "a new message lands after the server ones, before the unsent",
      [...tres, local],
      60,
      [gravados(msg(13))],
      [10, 11, 12, 13, "eu:x"],
    ],
    [
      "the server copy of an unsent row takes its place among the server messages",
      [...tres, local],
      60,
      [gravados({ ...local, id: 13, localStatus: null })],
      [10, 11, 12, 13],
    ],
    ["an older message outside a full window is left out", tres, 3, [gravados(msg(5))], [10, 11, 12]],
    ["an older message joins a window that holds everything stored", tres, 60, [gravados(msg(5))], [5, 10, 11, 12]],
    [
      "a message that fills a gap inside the window takes its place",
      [msg(10), msg(12)],
      60,
      [gravados(msg(11))],
      [10, 11, 12],
    ],
    ["an edit in a full window stays in place", tres, 3, [gravados(msg(10, { content: "editada" }))], [10, 11, 12]],
    ["a window grown past its size lets its oldest go", tres, 3, [gravados(msg(13), msg(14))], [12, 13, 14]],
    ["a row hidden from a window with room leaves it", tres, 60, [gravados(msg(11, { hidden: true }))], [10, 12]],
    ["a row removed by key leaves it", [...tres, local], 60, [{ gravados: [], removidas: ["eu:x"] }], [10, 11, 12]],
    ["a message gone from a full window needs a read", tres, 3, [gravados(msg(11, { hidden: true }))], null],
    ["a record without a key needs a read", tres, 60, [gravados({ ...msg(13), key: undefined })], null],
    [
      "changes apply in the order written",
      tres,
      60,
      [gravados(msg(13)), gravados(msg(13, { content: "editada" }))],
      [10, 11, 12, 13],
    ],
  ])("%s", (_caso, lista, limite, alteracoes, esperado) => {
    expect(ids(aplicarAlteracoes(lista, limite, alteracoes))).toEqual(esperado);
  });

  it("keeps the very record of a message that did not change, and takes the changed one", () => {
    const depois = aplicarAlteracoes(tres, 60, [gravados(msg(11), msg(12, { content: "editada" }))]);
    expect(depois?.[1]).toBe(tres[1]);
    expect(depois?.[2]?.content).toBe("editada");
  });
});

describe("keeping unchanged records across reads", () => {
  it("reuses equal records and takes changed and new ones", () => {
    const antes = [msg(1), msg(2), msg(3)];
    const lida = mantenedor(antes)([msg(2), msg(3, { reactions: [{ reaction: "👍", count: 1 }] }), msg(4)]);
    expect(lida[0]).toBe(antes[1]);
    expect(lida[1]).not.toBe(antes[2]);
    expect(lida[2]?.id).toBe(4);
  });

  it("never matches records without a key", () => {
    const semChave = { ...msg(1), key: undefined };
    expect(mantenedor([semChave])([{ ...semChave }])[0]).not.toBe(semChave);
  });
});

describe("the open conversation's window", () => {
  let janela: JanelaDaConversa | null = null;
  const lidas = () => host.chamadas.filter((c) => c.comando === "mensagens").length;
  const abrir = async () => {
    janela = abrirJanela("c1");
    await vi.waitFor(() => expect(janela?.loja.get().lista.length).toBeGreaterThan(0));
    return janela;
  };

  beforeEach(() => {
    host.zerar();
    host.conversas.set("c1", { id: "c1", type: "GROUP", title: "c1" });
    for (let id = 1; id <= 5; id++) host.mensagens.set(`p:m${id}`, msg(id));
    estadoCliente.set({ eu: { id: "eu" }, aberta: "c1", focada: true });
  });

  afterEach(() => {
    janela?.fechar();
    janela = null;
  });

  it("takes a live message from the ingest's answer without reading itself again", async () => {
    const aberta = await abrir();
    const antes = lidas();
    await receberMensagens([msg(6, { content: "ao vivo" })], "socket");
    expect(ids(aberta.loja.get().lista)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(lidas()).toBe(antes);
  });

  it("reads itself again for a change that came without its records", async () => {
    const aberta = await abrir();
    const antes = lidas();
    host.mensagens.set("p:m7", msg(7));
    marcarMudanca({ mensagens: ["c1"] });
    await vi.waitFor(() => expect(ids(aberta.loja.get().lista)).toEqual([1, 2, 3, 4, 5, 7]));
    expect(lidas()).toBe(antes + 1);
  });

  it("asks the media cache only about attachments it has not asked about", async () => {
    host.mensagens.set("p:m5", msg(5, { type: "IMAGE", attachments: [{ id: "a5", mimeType: "image/png" }] }));
    const aberta = await abrir();
    await vi.waitFor(() => expect(host.chamadas.some((c) => c.comando === "midia_locais")).toBe(true));
    const pedidos = () => host.chamadas.filter((c) => c.comando === "midia_locais").map((c) => c.args.pedidos);
    const antes = pedidos().length;
    await receberMensagens([msg(6, { type: "IMAGE", attachments: [{ id: "a6", mimeType: "image/png" }] })], "socket");
    await vi.waitFor(() => expect(pedidos()).toHaveLength(antes + 1));
    expect(pedidos().at(-1)).toEqual([{ id: "a6", url: null, thumbnailUrl: null, mimeType: "image/png" }]);
    expect(ids(aberta.loja.get().lista)).toEqual([1, 2, 3, 4, 5, 6]);
  });

  it("drops what arrives after it closed", async () => {
    const aberta = await abrir();
    aberta.fechar();
    await receberMensagens([msg(6)], "socket");
    expect(ids(aberta.loja.get().lista)).toEqual([1, 2, 3, 4, 5]);
  });
});

describe("a window opened on a message far back", () => {
  let janela: JanelaDaConversa | null = null;
  const m = (id: number, campos: Partial<Mensagem> = {}): Mensagem => ({
    ...msg(id),
    createdAt: new Date(Date.UTC(2026, 0, 1) + id * 60_000).toISOString(),
    ...campos,
  });
  const local = m(0, {
    id: null,
    key: "eu:pendente",
    publicId: null,
    senderId: "eu",
    localStatus: "PENDING",
    createdAt: "2027-01-01T00:00:00Z",
  });
  const intervalo = (de: number, ate: number) => Array.from({ length: ate - de + 1 }, (_, i) => de + i);
  const estado = () => janela?.loja.get() ?? null;
  const servidor = () => ids(estado()?.lista ?? []);
  const abrirEm = async (id: number) => {
    janela = abrirJanela("c1", id);
    await vi.waitFor(() => expect(estado()?.alvo?.id).toBe(id));
    return janela;
  };

  beforeEach(() => {
    host.zerar();
    host.conversas.set("c1", { id: "c1", type: "GROUP", title: "c1" });
    for (let id = 1; id <= 300; id++) host.mensagens.set(`p:m${id}`, m(id));
    host.mensagens.set(local.key as string, local);
    estadoCliente.set({ eu: { id: "eu" }, aberta: "c1", focada: true });
  });

  afterEach(() => {
    janela?.fechar();
    janela = null;
  });

  it("holds a page each side of the message, detached from the newest, and keeps live messages out of it", async () => {
    await abrirEm(100);
    expect(servidor()).toEqual(intervalo(40, 160));
    expect(estado()?.aoVivo).toBe(false);
    await receberMensagens([m(301, { content: "ao vivo" })], "socket");
    await receberMensagens([m(120, { content: "editada" })], "socket");
    await vi.waitFor(() => expect(estado()?.lista.find((x) => x.id === 120)?.content).toBe("editada"));
    expect(servidor()).toEqual(intervalo(40, 160));
  });

  it("pages forward to the newest and is the live window again, with what came while it was detached", async () => {
    await abrirEm(100);
    await receberMensagens([m(301)], "socket");
    janela?.carregarNovas();
    await vi.waitFor(() => expect(servidor()).toEqual(intervalo(40, 220)));
    janela?.carregarNovas();
    await vi.waitFor(() => expect(servidor()).toEqual(intervalo(40, 280)));
    expect(estado()?.aoVivo).toBe(false);
    janela?.carregarNovas();
    await vi.waitFor(() => expect(servidor()).toEqual([...intervalo(40, 301), "eu:pendente"]));
    expect(estado()?.aoVivo).toBe(true);
    // Live, it holds the newest messages of its size, as the window opened at the newest does.
    await receberMensagens([m(302)], "socket");
    await vi.waitFor(() => expect(servidor()).toEqual([...intervalo(41, 302), "eu:pendente"]));
  });

  it("neither loses nor doubles a message that arrives while a page forward is read", async () => {
    await abrirEm(200);
    let soltar = () => {};
    host.esperas.set(
      "mensagens_ao_redor",
      new Promise<void>((r) => {
        soltar = r;
      }),
    );
    janela?.carregarNovas();
    await receberMensagens([m(301), m(260, { content: "editada durante" })], "socket");
    soltar();
    await vi.waitFor(() => expect(estado()?.aoVivo).toBe(true));
    await vi.waitFor(() => expect(servidor()).toEqual([...intervalo(140, 301), "eu:pendente"]));
    expect(estado()?.lista.find((x) => x.id === 260)?.content).toBe("editada durante");
  });

  it("pages back from there as the live window does", async () => {
    await abrirEm(100);
    janela?.carregarAntigas();
    await vi.waitFor(() => expect(servidor()).toEqual(intervalo(1, 160)));
  });

  it("goes back to the newest page at once when asked", async () => {
    await abrirEm(100);
    janela?.voltarAoVivo();
    await vi.waitFor(() => expect(servidor()).toEqual([...intervalo(241, 300), "eu:pendente"]));
    expect(estado()?.aoVivo).toBe(true);
  });

  it("opens live on a message near the newest", async () => {
    await abrirEm(280);
    expect(servidor()).toEqual([...intervalo(220, 300), "eu:pendente"]);
    expect(estado()?.aoVivo).toBe(true);
  });

  it("moves an open window to another message, and stays put for one the store does not hold", async () => {
    await abrirEm(100);
    await expect(janela?.irPara(250)).resolves.toBe(true);
    expect(servidor()).toEqual([...intervalo(190, 300), "eu:pendente"]);
    await expect(janela?.irPara(9999)).resolves.toBe(false);
    expect(servidor()).toEqual([...intervalo(190, 300), "eu:pendente"]);
  });
});
