import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import { esquecerConta } from "../../../src/core/comum/memoriaDaConta";
import {
  ancorasDe,
  aoConhecerMidia,
  baixarMidiaNova,
  buscarMidiaFaltando,
  lerMidiaLocal,
  varrerMidia,
} from "../../../src/core/midia/recebidas";
import type { ArquivoLocal, Mensagem } from "../../../src/registros";
import { host } from "../hostFalso";
import { caminho, consulta, entrar, instalarRest, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

const esvaziar = () => new Promise((pronto) => setTimeout(pronto, 0));

/** A message of conversation `c` with one photo; its stored address is `velho-<anexo>`. */
function foto(id: number, anexo: string, extra: Partial<Mensagem> = {}): Mensagem {
  return {
    conversationId: "c",
    id,
    attachments: [{ id: anexo, type: "IMAGE", url: `velho-${anexo}`, mimeType: "image/jpeg" }],
    ...extra,
  };
}

const baixados = () => host.chamadasDe("midia_baixar").map((a) => (a.pedidos as { id: string }[]).map((p) => p.id));
const paginasPedidas = () => rest.pedidos.map((p) => Number(consulta(p).around));

// The server answers a page around any anchor with the given messages, carrying fresh addresses `novo-<anexo>`.
function servidorCom(mensagens: Mensagem[]): void {
  rest.responder = (p) => {
    if (!/^\/v1\/conversations\/c\/messages$/.test(caminho(p))) return { status: 404 };
    const frescas = mensagens.map((m) => ({
      ...m,
      attachments: m.attachments?.map((a) => ({ ...a, url: `novo-${a.id}` })),
    }));
    return { status: 200, body: { messages: frescas, hasMore: false } };
  };
}

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar();
  estadoCliente.set({ versaoMensagens: {} });
});

afterEach(() => {
  esquecerConta();
});

describe("anchors for fresh addresses", () => {
  it.each([
    [
      [100, 95, 81, 80, 60],
      [100, 80, 60],
    ],
    [[5, 5, 5], [5]],
    [
      [1, 21, 41],
      [41, 21, 1],
    ],
    [Array.from({ length: 100 }, (_v, i) => i * 20), Array.from({ length: 40 }, (_v, i) => (99 - i) * 20)],
  ])("%j give %j", (ids, ancoras) => {
    expect(ancorasDe(ids)).toEqual(ancoras);
  });
});

describe("downloads after ingest", () => {
  it("start for attachments not here, not downloading and with an address, once per attachment", async () => {
    host.arquivos.set("aa", "/cache/aa");
    host.enderecosVivos.add("velho-bb");
    let soltar = () => {};
    host.esperas.set("midia_baixar", new Promise((r) => (soltar = r)));
    await lerMidiaLocal([foto(1, "aa")]);
    const semEndereco = foto(3, "cc", { attachments: [{ id: "cc", url: "", mimeType: "image/png" }] });
    baixarMidiaNova([foto(1, "aa"), foto(2, "bb"), semEndereco]);
    // The same message ingested again while its download runs.
    baixarMidiaNova([foto(2, "bb")]);
    expect(baixados()).toEqual([["bb"]]);
    soltar();
    await esvaziar();
    expect(estadoCliente.get().versaoMensagens.c).toBe(1);
    expect(await lerMidiaLocal([foto(2, "bb")])).toEqual({ bb: { arquivo: "/cache/bb", miniatura: null } });
  });

  it("are not hidden by a lookup asked before they landed and answered after them", async () => {
    host.enderecosVivos.add("velho-aa");
    let soltar = () => {};
    host.depois.set("midia_locais", new Promise((r) => (soltar = r)));
    const ouvidas: Record<string, ArquivoLocal>[] = [];
    const parar = aoConhecerMidia((entradas) => ouvidas.push({ ...entradas }));
    // As the open conversation does right after an ingest: it asks, and the ingest starts the download.
    const lida = lerMidiaLocal([foto(1, "aa")]);
    baixarMidiaNova([foto(1, "aa")]);
    await esvaziar();
    soltar();
    const aqui = { arquivo: "/cache/aa", miniatura: null };
    expect(await lida).toEqual({ aa: aqui });
    expect(ouvidas).toEqual([{ aa: aqui }]);
    // A lookup asked once the file was known still tells it is gone.
    host.arquivos.delete("aa");
    expect(await lerMidiaLocal([foto(1, "aa")])).toEqual({ aa: { arquivo: null, miniatura: null } });
    expect(ouvidas.at(-1)).toEqual({ aa: { arquivo: null, miniatura: null } });
    parar();
  });

  it("let an attachment be downloaded again after a failed call", async () => {
    host.recusas.set("midia_baixar", "Falha de conexão");
    baixarMidiaNova([foto(1, "aa")]);
    await esvaziar();
    host.recusas.clear();
    baixarMidiaNova([foto(1, "aa")]);
    expect(baixados()).toEqual([["aa"], ["aa"]]);
  });

  it("leave out deleted messages and attachments the cache cannot name, without failing the rest", async () => {
    const estranhos = foto(2, "bb", {
      attachments: [{ id: 7 as unknown as string, url: "x" }, { url: "y" }, { id: "dd", url: "velho-dd" }],
    });
    baixarMidiaNova([foto(1, "aa", { deletedAt: "2026-01-01T00:00:00Z" }), estranhos]);
    expect(host.chamadasDe("midia_baixar")).toEqual([
      { pedidos: [{ id: "dd", url: "velho-dd", thumbnailUrl: null, mimeType: "application/octet-stream" }] },
    ]);
  });

  it("bring nothing into the next account when the answer comes after a sign-out", async () => {
    host.enderecosVivos.add("velho-aa");
    let soltar = () => {};
    host.esperas.set("midia_baixar", new Promise((r) => (soltar = r)));
    baixarMidiaNova([foto(1, "aa")]);
    esquecerConta();
    host.arquivos.clear();
    soltar();
    await esvaziar();
    expect(estadoCliente.get().versaoMensagens.c).toBeUndefined();
    host.esperas.clear();
    baixarMidiaNova([foto(1, "aa")]);
    expect(baixados()).toEqual([["aa"], ["aa"]]);
  });
});

describe("fetching missing media with fresh addresses", () => {
  it("asks pages around the anchors and downloads with the fresh addresses", async () => {
    const mensagens = [foto(100, "a1"), foto(95, "a2"), foto(81, "a3"), foto(80, "a4"), foto(60, "a5")];
    servidorCom(mensagens);
    for (const m of mensagens) host.enderecosVivos.add(`novo-${m.attachments?.[0]?.id}`);
    await buscarMidiaFaltando("c", mensagens);
    expect(paginasPedidas()).toEqual([100, 80, 60]);
    expect(rest.pedidos.every((p) => consulta(p).limit === "50")).toBe(true);
    expect(host.chamadasDe("midia_baixar")[0]?.pedidos).toEqual(
      mensagens.map((m) => expect.objectContaining({ url: `novo-${m.attachments?.[0]?.id}` })),
    );
    expect(estadoCliente.get().versaoMensagens.c).toBe(1);
  });

  it("gives up an attachment whose fresh address brought nothing, and asks no page for it again", async () => {
    servidorCom([foto(10, "aa")]);
    await buscarMidiaFaltando("c", [foto(10, "aa")]);
    await buscarMidiaFaltando("c", [foto(10, "aa")]);
    expect(paginasPedidas()).toEqual([10]);
    expect(baixados()).toEqual([["aa"]]);
  });

  it("tries the stored address of a message the server no longer hands out, once", async () => {
    rest.responder = () => ({ status: 200, body: { messages: [], hasMore: false } });
    host.enderecosVivos.add("velho-bb");
    await buscarMidiaFaltando("c", [foto(10, "aa"), foto(11, "bb")]);
    await buscarMidiaFaltando("c", [foto(10, "aa"), foto(11, "bb")]);
    expect(baixados()).toEqual([["aa", "bb"]]);
    expect(await lerMidiaLocal([foto(11, "bb")])).toEqual({ bb: { arquivo: "/cache/bb", miniatura: null } });
  });

  it("keeps trying what an offline moment could not fetch", async () => {
    rest.responder = () => ({ status: 0 });
    await buscarMidiaFaltando("c", [foto(10, "aa")]);
    servidorCom([foto(10, "aa")]);
    host.enderecosVivos.add("novo-aa");
    await buscarMidiaFaltando("c", [foto(10, "aa")]);
    expect(paginasPedidas()).toEqual([10, 10]);
    expect(await lerMidiaLocal([foto(10, "aa")])).toEqual({ aa: { arquivo: "/cache/aa", miniatura: null } });
  });

  it("keeps trying when the download command itself fails", async () => {
    servidorCom([foto(10, "aa")]);
    host.recusas.set("midia_baixar", "Banco local ainda não foi aberto");
    await buscarMidiaFaltando("c", [foto(10, "aa")]);
    host.recusas.clear();
    await buscarMidiaFaltando("c", [foto(10, "aa")]);
    expect(baixados()).toEqual([["aa"], ["aa"]]);
  });

  it("skips messages not yet sent, deleted ones, files here and downloads in flight", async () => {
    host.arquivos.set("bb", "/cache/bb");
    host.enderecosVivos.add("velho-dd");
    host.esperas.set("midia_baixar", new Promise(() => {}));
    baixarMidiaNova([foto(4, "dd")]);
    await lerMidiaLocal([foto(2, "bb")]);
    await buscarMidiaFaltando("c", [
      foto(0, "aa", { id: null }),
      foto(2, "bb"),
      foto(3, "cc", { deletedAt: "2026-01-01T00:00:00Z" }),
      foto(4, "dd"),
    ]);
    expect(rest.pedidos).toEqual([]);
  });
});

describe("the sweep", () => {
  it("fetches, conversation by conversation, what stored messages still miss, one sweep at a time", async () => {
    host.arquivos.set("aa", "/cache/aa");
    for (const m of [foto(1, "aa"), foto(2, "bb"), { ...foto(3, "cc"), conversationId: "d" }]) {
      host.mensagens.set(String(m.id), { ...m, key: String(m.id) });
    }
    rest.responder = () => ({ status: 200, body: { messages: [], hasMore: false } });
    await Promise.all([varrerMidia(), varrerMidia()]);
    expect(rest.pedidos.map((p) => [caminho(p), consulta(p).around])).toEqual([
      ["/v1/conversations/c/messages", "2"],
      ["/v1/conversations/d/messages", "3"],
    ]);
    expect(host.chamadasDe("com_midia")).toHaveLength(1);
  });

  it("counts a store that cannot answer as nothing to sweep", async () => {
    host.recusas.set("com_midia", "Banco local ainda não foi aberto");
    await varrerMidia();
    host.recusas.clear();
    await varrerMidia();
    expect(host.chamadasDe("com_midia")).toHaveLength(2);
  });
});
