import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import type { PedidoHttp } from "../../../src/core/conexao/http";
import { abrirJanela } from "../../../src/core/leitura/janelaDaConversa";
import { esquecerRecibos } from "../../../src/core/leitura/recibos";
import {
  agendarSincronizacao,
  conferirConversa,
  pararSincronizacao,
  receberConversas,
  receberMensagens,
  sincronizar,
} from "../../../src/core/leitura/sincronizacao";
import { host } from "../hostFalso";
import { caminho, consulta, entrar, instalarRest, pedidosPara, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

const tempoReal = vi.hoisted(() => ({
  pedirTempoReal: vi.fn(async () => ({})),
  tempoRealConectado: vi.fn(() => true),
}));
vi.mock("../../../src/core/conexao/tempoReal", () => tempoReal);

type Registro = Record<string, unknown>;

const conversa = (id: string, extra: Registro = {}): Registro => ({ id, type: "GROUP", title: id, ...extra });
const mensagem = (id: number, conversationId = "c1", senderId = "ana"): Registro => ({
  id,
  publicId: `m${id}`,
  conversationId,
  senderId,
  type: "TEXT",
  content: `oi ${id}`,
  createdAt: new Date(1_700_000_000_000 + id).toISOString(),
});

interface Pagina {
  conversations?: unknown;
  messages?: unknown;
  removedConversationIds?: unknown;
  cursor?: unknown;
  hasMore?: unknown;
}

/** Answers /v1/sync with the pages in order, then with empty pages. */
function paginas(...lista: Pagina[]): void {
  const fila = [...lista];
  rest.responder = (p: PedidoHttp) =>
    caminho(p) === "/v1/sync" ? { status: 200, body: fila.shift() ?? { hasMore: false } } : { status: 404 };
}

const syncs = () => pedidosPara("/v1/sync");
const cursorGuardado = () => host.estado.get("cursor");

beforeEach(async () => {
  vi.useFakeTimers();
  host.zerar();
  instalarRest();
  await entrar();
  estadoCliente.set({ eu: { id: "eu" }, aberta: null, focada: true, sincronizando: false });
  host.conversas.set("c1", conversa("c1"));
  tempoReal.pedirTempoReal.mockClear();
});

afterEach(async () => {
  pararSincronizacao();
  await vi.runOnlyPendingTimersAsync();
  esquecerRecibos();
  vi.useRealTimers();
});

describe("a sync pass", () => {
  it("starts without a cursor, then keeps each page's cursor once the page is written", async () => {
    paginas(
      { conversations: [conversa("c2")], messages: [mensagem(1, "c2")], cursor: "k1", hasMore: true },
      { messages: [], hasMore: true },
      { removedConversationIds: ["c1"], cursor: "k2", hasMore: false },
    );
    await sincronizar();
    expect(syncs().map(consulta)).toEqual([
      { limit: "500" },
      { cursor: "k1", limit: "500" },
      { cursor: "k1", limit: "500" },
    ]);
    expect(syncs()[0]?.timeoutMs).toBe(30_000);
    expect(cursorGuardado()).toBe("k2");
    expect(host.mensagens.get("p:m1")).toMatchObject({ content: "oi 1" });
    expect(host.conversas.get("c1")?.leftAt).toEqual(expect.any(String));
    // Conversations, then messages, then removals, then the cursor.
    const escritas = ["gravar_conversas", "ingerir", "marcar_saida", "estado_gravar"];
    const ordem = host.chamadas.map((c) => c.comando).filter((c) => escritas.includes(c));
    expect(ordem).toEqual([
      "gravar_conversas",
      "ingerir",
      "gravar_conversas",
      "estado_gravar",
      "marcar_saida",
      "estado_gravar",
    ]);
  });

  it("counts a message the page brings with its conversation once: the server's count already holds it", async () => {
    // As right after sign-in: the store has neither; the page's record counts Bruno's message, the last is Ana's reply.
    host.conversas.clear();
    const doBruno = mensagem(1, "c2", "bruno");
    const resposta = mensagem(2, "c2", "eu");
    paginas({
      conversations: [conversa("c2", { unreadCount: 1, lastReadMessageId: null, lastMessage: resposta })],
      messages: [doBruno, resposta],
      hasMore: false,
    });
    await sincronizar();
    expect(host.conversas.get("c2")?.unreadCount).toBe(1);
    expect(await host.chamar("total_nao_lidas", {})).toBe(1);

    // The live message that follows raises it by one, and the badge's total with it.
    await receberMensagens([mensagem(3, "c2", "bruno")], "socket");
    expect(host.conversas.get("c2")?.unreadCount).toBe(2);
    expect(await host.chamar("total_nao_lidas", {})).toBe(2);
  });

  it("continues from the stored cursor", async () => {
    host.estado.set("cursor", "guardado");
    paginas({ hasMore: false });
    await sincronizar();
    expect(consulta(syncs()[0] as PedidoHttp)).toEqual({ cursor: "guardado", limit: "500" });
    expect(cursorGuardado()).toBe("guardado");
  });

  it("asks for at most 200 pages, and goes on from the saved cursor 4 s later when they brought messages", async () => {
    let n = 0;
    rest.responder = () => {
      n += 1;
      return { status: 200, body: { messages: [mensagem(n)], cursor: `k${n}`, hasMore: true } };
    };
    await sincronizar();
    expect(syncs()).toHaveLength(200);
    expect(cursorGuardado()).toBe("k200");
    await vi.advanceTimersByTimeAsync(3999);
    expect(syncs()).toHaveLength(200);
    rest.responder = () => ({ status: 200, body: { hasMore: false } });
    await vi.advanceTimersByTimeAsync(1);
    expect(syncs()).toHaveLength(201);
    expect(consulta(syncs()[200] as PedidoHttp).cursor).toBe("k200");
  });
});

describe("a sync run", () => {
  it("collapses two calls during a run into exactly one extra pass", async () => {
    let soltar = () => {};
    const primeira = new Promise<void>((r) => (soltar = r));
    let vez = 0;
    rest.responder = async () => {
      vez += 1;
      if (vez === 1) await primeira;
      return { status: 200, body: { hasMore: false } };
    };
    const corrida = sincronizar();
    await vi.advanceTimersByTimeAsync(0);
    expect(estadoCliente.get().sincronizando).toBe(true);
    expect(sincronizar()).toBe(corrida);
    void sincronizar();
    soltar();
    await corrida;
    expect(syncs()).toHaveLength(2);
    expect(estadoCliente.get().sincronizando).toBe(false);
  });

  it("syncs again 4 s after a run that brought messages, and stops after one with none", async () => {
    paginas({ messages: [mensagem(1)], hasMore: false }, { hasMore: false });
    await sincronizar();
    expect(syncs()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(4000);
    expect(syncs()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(syncs()).toHaveLength(2);
  });

  it.each([
    ["a server error", () => ({ status: 500 })],
    ["no network", () => Promise.reject(new Error("caiu"))],
  ])("ends quietly on %s: no follow-up, cursor where it was", async (_nome, falha) => {
    host.estado.set("cursor", "k0");
    rest.responder = falha as () => { status: number };
    await expect(sincronizar()).resolves.toBeUndefined();
    expect(estadoCliente.get().sincronizando).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(syncs()).toHaveLength(1);
    expect(cursorGuardado()).toBe("k0");
  });

  it("keeps the cursor of the last fully written page when the host fails in the middle of one", async () => {
    paginas({ messages: [mensagem(1)], cursor: "k1", hasMore: true }, { messages: [mensagem(2)], cursor: "k2" });
    let vez = 0;
    const chamar = host.chamar.bind(host);
    vi.spyOn(host, "chamar").mockImplementation((comando, args) => {
      if (comando === "ingerir" && ++vez === 2) return Promise.reject("database is locked");
      return chamar(comando, args);
    });
    await sincronizar();
    expect(cursorGuardado()).toBe("k1");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(syncs()).toHaveLength(2);
  });

  it("stops: a page already asked for is written, no further page is asked for, timers are cancelled", async () => {
    let soltar = () => {};
    const espera = new Promise<void>((r) => (soltar = r));
    rest.responder = async () => {
      await espera;
      return { status: 200, body: { messages: [mensagem(1)], cursor: "k1", hasMore: true } };
    };
    agendarSincronizacao(500);
    const corrida = sincronizar();
    await vi.advanceTimersByTimeAsync(0);
    pararSincronizacao();
    soltar();
    await corrida;
    expect(syncs()).toHaveLength(1);
    expect(cursorGuardado()).toBe("k1");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(syncs()).toHaveLength(1);
    agendarSincronizacao(500);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(syncs()).toHaveLength(1);
  });
});

describe("scheduled syncs", () => {
  it("keep the first pending schedule, even against a shorter delay", async () => {
    paginas();
    await sincronizar();
    agendarSincronizacao();
    await vi.advanceTimersByTimeAsync(1000);
    agendarSincronizacao(500);
    await vi.advanceTimersByTimeAsync(6999);
    expect(syncs()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(syncs()).toHaveLength(2);
    agendarSincronizacao(500);
    await vi.advanceTimersByTimeAsync(500);
    expect(syncs()).toHaveLength(3);
  });
});

describe("ingest", () => {
  it("writes a burst of 200 messages with one host call and one change mark, and one receipt per conversation", async () => {
    host.conversas.set("c2", conversa("c2"));
    const antes = estadoCliente.get();
    const lote = Array.from({ length: 200 }, (_, i) => mensagem(i + 1, i % 2 === 0 ? "c1" : "c2"));
    const marcas = vi.fn();
    const parar = estadoCliente.subscribe(marcas);
    await receberMensagens(lote, "socket");
    parar();
    expect(host.chamadasDe("ingerir")).toEqual([{ msgs: lote, eu: "eu", aberta: null, fonte: "socket" }]);
    const depois = estadoCliente.get();
    expect(depois.versaoConversas).toBe(antes.versaoConversas + 1);
    expect(depois.versaoMensagens.c1).toBe((antes.versaoMensagens.c1 ?? 0) + 1);
    expect(marcas).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(300);
    expect(tempoReal.pedirTempoReal.mock.calls).toEqual([
      ["message:delivered", { conversationId: "c1", messageId: 199 }, 8000],
      ["message:delivered", { conversationId: "c2", messageId: 200 }, 8000],
    ]);
  });

  it.each([
    [true, "c1"],
    [false, null],
  ])("names the open conversation only while the window has focus (focused %s)", async (focada, aberta) => {
    estadoCliente.set({ focada, aberta: "c1" });
    await receberMensagens([mensagem(1)], "sync");
    expect(host.chamadasDe("ingerir")[0]?.aberta).toBe(aberta);
  });

  it("fetches a missing conversation once while its fetch runs, and marks its messages changed", async () => {
    let soltar = () => {};
    const espera = new Promise<void>((r) => (soltar = r));
    rest.responder = async (p) => {
      await espera;
      return caminho(p) === "/v1/conversations/c9" ? { status: 200, body: conversa("c9") } : { status: 404 };
    };
    await receberMensagens([mensagem(1, "c9")], "socket");
    await receberMensagens([mensagem(2, "c9")], "socket");
    const versao = estadoCliente.get().versaoMensagens.c9 ?? 0;
    soltar();
    await vi.advanceTimersByTimeAsync(0);
    expect(pedidosPara("/v1/conversations/c9")).toHaveLength(1);
    expect(host.conversas.get("c9")).toMatchObject({ id: "c9" });
    expect(estadoCliente.get().versaoMensagens.c9).toBe(versao + 1);
  });

  it("updates the badge after the write", async () => {
    await receberMensagens([mensagem(1)], "socket");
    await vi.advanceTimersByTimeAsync(0);
    expect(host.selos.at(-1)).toBe(1);
  });

  it("fails the caller when the host refuses, marking nothing", async () => {
    host.recusas.set("ingerir", "Nenhuma conta aberta");
    const versao = estadoCliente.get().versaoConversas;
    await expect(receberMensagens([mensagem(1)], "socket")).rejects.toBe("Nenhuma conta aberta");
    expect(estadoCliente.get().versaoConversas).toBe(versao);
  });
});

describe("a sync while a conversation is open", () => {
  it("shows every message the page stored there, the one stored with its conversation too, without a read", async () => {
    estadoCliente.set({ aberta: "c1" });
    host.mensagens.set("p:m1", { ...mensagem(1), key: "p:m1" });
    const janela = abrirJanela("c1");
    const mostradas = () => janela.loja.get().lista.map((m) => m.id);
    await vi.waitFor(() => expect(mostradas()).toEqual([1]));
    const leituras = host.chamadasDe("mensagens").length;
    // As after a time offline: the conversation's record carries the newest message, which the page's messages
    // bring again after it.
    paginas({
      conversations: [conversa("c1", { lastMessage: mensagem(3) })],
      messages: [mensagem(2), mensagem(3)],
      hasMore: false,
    });
    await sincronizar();
    expect(mostradas()).toEqual([1, 2, 3]);
    expect(host.chamadasDe("mensagens")).toHaveLength(leituras);
    janela.fechar();
  });

  it("asks for what a conversation write stored only with a conversation open", async () => {
    await receberConversas([conversa("c1")]);
    estadoCliente.set({ aberta: "c1" });
    await receberConversas([conversa("c1")]);
    expect(host.chamadasDe("gravar_conversas").map((a) => a.janela)).toEqual([undefined, "c1"]);
  });
});

describe("re-checking a conversation", () => {
  it.each([
    [404, true],
    [403, true],
    [500, false],
  ])("answered %i marks it as left: %s", async (status, saiu) => {
    rest.responder = () => ({ status });
    await conferirConversa("c1");
    expect(host.conversas.get("c1")?.leftAt !== undefined).toBe(saiu);
  });

  it("writes the conversation the server answers", async () => {
    rest.responder = () => ({ status: 200, body: conversa("c1", { title: "Novo nome" }) });
    await conferirConversa("c1");
    expect(host.conversas.get("c1")?.title).toBe("Novo nome");
  });
});

describe("malformed sync answers", () => {
  it.each<[string, unknown]>([
    ["null", null],
    ["a list", [1, 2]],
    ["a text", "ok"],
    ["lists of the wrong type", { conversations: "c1", messages: { id: 1 }, removedConversationIds: "c1" }],
  ])("an answer that is %s ends the pass quietly", async (_nome, pagina) => {
    host.estado.set("cursor", "k0");
    rest.responder = () => ({ status: 200, body: pagina });
    await sincronizar();
    expect(syncs()).toHaveLength(1);
    expect(cursorGuardado()).toBe("k0");
    expect(host.conversas.get("c1")?.leftAt).toBeUndefined();
  });

  it("stores a message whose text holds lone surrogates, well formed, and the later ones, and moves on", async () => {
    host.estado.set("cursor", "k0");
    const solta = { ...mensagem(5), content: "a\uD800b \uDC00", senderName: "Ana\uDBFF" };
    paginas(
      {
        conversations: [conversa("c1", { title: "Turma \uD83D", lastMessage: solta })],
        messages: [solta],
        cursor: "k1",
        hasMore: true,
      },
      { messages: [mensagem(6)], cursor: "k2", hasMore: false },
    );
    await sincronizar();
    expect(host.mensagens.get("p:m5")).toMatchObject({ content: "a\uFFFDb \uFFFD", senderName: "Ana\uFFFD" });
    expect(host.conversas.get("c1")?.title).toBe("Turma \uFFFD");
    expect(host.mensagens.get("p:m6")).toMatchObject({ content: "oi 6" });
    expect(cursorGuardado()).toBe("k2");
  });

  it("refuses a record too deep or of the wrong types alone: the others are stored, the cursor moves", async () => {
    const avisos = vi.spyOn(console, "warn").mockImplementation(() => {});
    host.estado.set("cursor", "k0");
    let fundo: unknown = "fundo";
    for (let i = 0; i < 300; i++) fundo = { dentro: fundo };
    const funda = { ...mensagem(2), meta: fundo };
    const errada = { ...mensagem(3), createdAt: 17, attachments: "nenhum" };
    paginas(
      {
        // A conversation that carries the deep message as its latest is kept without it.
        conversations: [
          conversa("c1", { lastMessage: funda }),
          conversa("c2", { extra: fundo }),
          conversa("c3", { unreadCount: "muitas" }),
        ],
        messages: [mensagem(1), funda, errada, mensagem(4)],
        cursor: "k1",
        hasMore: true,
      },
      { messages: [mensagem(5)], cursor: "k2", hasMore: false },
    );
    await sincronizar();
    expect([...host.mensagens.keys()].sort()).toEqual(["p:m1", "p:m4", "p:m5"]);
    expect([...host.conversas.keys()]).toEqual(["c1"]);
    expect(cursorGuardado()).toBe("k2");
    const notas = avisos.mock.calls.map(([onde, o]) => [String(onde), (o as Registro).publicId ?? (o as Registro).id]);
    expect(notas).toEqual([
      ["[dovuro] Mensagem do servidor recusada:", "m2"],
      ["[dovuro] Conversa do servidor recusada:", "c2"],
      ["[dovuro] Conversa do servidor recusada:", "c3"],
      ["[dovuro] Mensagem do servidor recusada:", "m2"],
      ["[dovuro] Mensagem do servidor recusada:", "m3"],
    ]);
    avisos.mockRestore();
  });

  it("skips bad items and writes every good one", async () => {
    const boa = mensagem(5);
    paginas({
      conversations: [null, 7, [], { id: 3 }, { title: "sem id" }, conversa("c2")],
      messages: ["x", null, { id: 9 }, { conversationId: 4 }, boa],
      removedConversationIds: [null, 12, "", "c1"],
      cursor: 42,
      hasMore: "sim",
    });
    await sincronizar();
    expect(host.chamadasDe("gravar_conversas")).toEqual([{ lista: [conversa("c2")] }]);
    expect(host.chamadasDe("ingerir").map((a) => a.msgs)).toEqual([[boa]]);
    expect(host.chamadasDe("marcar_saida").map((a) => a.ids)).toEqual([["c1"]]);
    expect(cursorGuardado()).toBeUndefined();
    expect(syncs()).toHaveLength(1);
  });
});
