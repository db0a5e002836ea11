// @vitest-environment node
// The received events, pushed by a real Socket.IO server to the realtime connection, against the in-memory host.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente } from "../../../src/core/comum/estado";
import {
  aoCriarConexao,
  conectarTempoReal,
  fecharTempoReal,
  tempoRealConectado,
} from "../../../src/core/conexao/tempoReal";
import { AVISO_DE_REVOGACAO, registrarEventos } from "../../../src/core/conta/eventos";
import { esquecerRecibos } from "../../../src/core/leitura/recibos";
import { agendarSincronizacao, pararSincronizacao } from "../../../src/core/leitura/sincronizacao";
import { host } from "../hostFalso";
import { caminho, entrar, instalarRest, rest } from "../restFalso";
import { iniciarServidor, type ServidorDeTeste } from "../servidorTempoReal";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);
vi.mock(import("../../../src/core/leitura/sincronizacao"), async (original) => ({
  ...(await original()),
  agendarSincronizacao: vi.fn(),
}));

type Registro = Record<string, unknown>;

let servidor: ServidorDeTeste;
const sair = vi.fn();

const agendadas = () => vi.mocked(agendarSincronizacao).mock.calls.map(([ms]) => ms);
const comandos = () => host.chamadas.map((c) => c.comando);
const emitir = (evento: string, dados?: unknown) => servidor.atual().emit(evento, dados);
const mensagem = (id: number, senderId = "ana", extra: Registro = {}): Registro => ({
  id,
  publicId: `m${id}`,
  conversationId: "c1",
  senderId,
  type: "TEXT",
  content: `oi ${id}`,
  ...extra,
});

/** Waits until the events sent before it have all been handled: handlers run in arrival order. */
async function depoisDosEventos(): Promise<void> {
  const antes = estadoCliente.get().versaoPastas;
  emitir("folders:changed");
  await vi.waitFor(() => expect(estadoCliente.get().versaoPastas).toBe(antes + 1));
  await new Promise((r) => setTimeout(r, 20));
}

beforeAll(async () => {
  servidor = await iniciarServidor();
});

afterAll(async () => {
  await servidor.fechar();
});

beforeEach(async () => {
  host.zerar();
  instalarRest(servidor.origem);
  await entrar("t1");
  host.chamadas = [];
  host.conversas.set("c1", { id: "c1", type: "GROUP", title: "Turma", unreadCount: 2 });
  host.mensagens.set("p:m7", { ...mensagem(7), key: "p:m7" });
  estadoCliente.set({ eu: { id: "eu" }, digitando: {}, presenca: {}, aoVivo: {}, aberta: null, focada: false });
  avisos.set({ lista: [] });
  sair.mockReset();
  vi.mocked(agendarSincronizacao).mockClear();
  servidor.responder = () => ({ ok: true });
  servidor.recebidos.length = 0;
  aoCriarConexao((c) => registrarEventos(c, sair));
  conectarTempoReal();
  await vi.waitFor(() => expect(tempoRealConectado()).toBe(true));
});

afterEach(() => {
  fecharTempoReal();
  pararSincronizacao();
  esquecerRecibos();
});

describe("received events", () => {
  it("a new message from someone else clears their typing, is ingested from the socket and schedules a sync", async () => {
    estadoCliente.set({ digitando: { c1: { ana: { nome: "Ana", ate: Date.now() + 5000 } } } });
    emitir("message:new", mensagem(8));
    await vi.waitFor(() => expect(host.chamadasDe("ingerir")).toHaveLength(1));
    expect(estadoCliente.get().digitando.c1).toEqual({});
    expect(host.chamadasDe("ingerir")[0]).toMatchObject({ eu: "eu", fonte: "socket", aberta: null });
    expect(agendadas()).toEqual([8000]);
  });

  it("a live message whose text holds lone surrogates is stored, well formed, and so are its conversation's", async () => {
    emitir("message:new", mensagem(8, "ana", { content: "oi \uD800", sender: { id: "ana", name: "\uDC00Ana" } }));
    emitir("conversation:updated", { id: "c1", title: "Turma \uDBFF" });
    await vi.waitFor(() => expect(host.mensagens.get("p:m8")).toMatchObject({ content: "oi \uFFFD" }));
    expect(host.mensagens.get("p:m8")?.sender).toEqual({ id: "ana", name: "\uFFFDAna" });
    await vi.waitFor(() => expect(host.conversas.get("c1")?.title).toBe("Turma \uFFFD"));
  });

  it("a new message is acknowledged as delivered to the server 300 ms later", async () => {
    emitir("message:new", mensagem(8));
    emitir("message:new", mensagem(9));
    await vi.waitFor(() => expect(servidor.recebidos).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 400));
    expect(servidor.recebidos).toEqual([
      { evento: "message:delivered", dados: { conversationId: "c1", messageId: 9 } },
    ]);
  });

  it.each<[string, string, unknown, () => void]>([
    [
      "an updated message is ingested and schedules a sync",
      "message:updated",
      mensagem(7, "ana", { content: "editada" }),
      () => {
        expect(host.mensagens.get("p:m7")?.content).toBe("editada");
        expect(agendadas()).toEqual([8000]);
      },
    ],
    [
      "a deletion without scope deletes for everyone",
      "message:deleted",
      { conversationId: "c1", messageId: 7 },
      () => {
        expect(host.chamadasDe("apagada")).toEqual([
          { conversa: "c1", id: 7, escopo: "everyone", quando: expect.any(String) },
        ]);
        expect(host.mensagens.get("p:m7")?.content).toBeNull();
      },
    ],
    [
      "a deletion for me hides",
      "message:deleted",
      { conversationId: "c1", messageId: 7, scope: "me" },
      () => expect(host.mensagens.get("p:m7")?.hidden).toBe(true),
    ],
    [
      "someone's delivery moves the conversation's position",
      "message:delivered",
      { conversationId: "c1", userId: "ana", deliveredUpToId: 7 },
      () => expect(host.chamadasDe("ajustar_conversa")).toEqual([{ id: "c1", patch: { deliveredUpToId: 7 } }]),
    ],
    [
      "someone's read moves both positions",
      "message:read",
      { conversationId: "c1", userId: "ana", readUpToId: 7, upToId: 7 },
      () =>
        expect(host.chamadasDe("ajustar_conversa")).toEqual([
          { id: "c1", patch: { readUpToId: 7, deliveredUpToId: 7 } },
        ]),
    ],
    [
      "the user's read on another device records the read position and updates the badge",
      "message:read",
      { conversationId: "c1", userId: "eu", readUpToId: 7, upToId: 7 },
      () => {
        expect(host.chamadasDe("minha_leitura")).toEqual([{ conversa: "c1", ate: 7, eu: "eu" }]);
        expect(comandos()).toContain("total_nao_lidas");
      },
    ],
    [
      "a reaction replaces the message's reactions",
      "reaction:added",
      { messageId: 7, reactions: [{ emoji: "👍", userIds: ["ana"] }] },
      () => expect(host.mensagens.get("p:m7")?.reactions).toEqual([{ emoji: "👍", userIds: ["ana"] }]),
    ],
    [
      "someone typing shows",
      "typing:start",
      { conversationId: "c1", userId: "ana", name: "Ana" },
      () => expect(estadoCliente.get().digitando.c1?.ana?.nome).toBe("Ana"),
    ],
    [
      "a presence update is stored whole",
      "presence:update",
      { userId: "ana", online: true, lastSeenAt: null, extra: 1 },
      () =>
        expect(estadoCliente.get().presenca.ana).toEqual({ userId: "ana", online: true, lastSeenAt: null, extra: 1 }),
    ],
    [
      "a new conversation is written",
      "conversation:new",
      { id: "c2", type: "DIRECT" },
      () => expect(host.conversas.get("c2")).toMatchObject({ type: "DIRECT" }),
    ],
    [
      "a cleared conversation loses its messages up to the id",
      "conversation:cleared",
      { conversationId: "c1", upToId: 7 },
      () => expect(host.mensagens.has("p:m7")).toBe(false),
    ],
    [
      "a live location is kept per message",
      "location:live",
      { conversationId: "c1", messageId: 7, live: { latitude: 1, longitude: 2 } },
      () => expect(estadoCliente.get().aoVivo["7"]).toEqual({ latitude: 1, longitude: 2 }),
    ],
    [
      "a draft without text clears the conversation's draft",
      "draft:updated",
      { conversationId: "c1" },
      () => expect(host.chamadasDe("ajustar_conversa")).toEqual([{ id: "c1", patch: { draft: null } }]),
    ],
    [
      "a new member schedules a sync in 500 ms",
      "group:member_added",
      undefined,
      () => expect(agendadas()).toEqual([500]),
    ],
    [
      "a join request tells the user and schedules a sync",
      "join-request:new",
      { name: "Bia" },
      () => {
        expect(avisos.get().lista.map((a) => [a.tom, a.texto])).toEqual([
          ["info", "Bia pediu para entrar no grupo. Aprove pelo celular."],
        ]);
        expect(agendadas()).toEqual([500]);
      },
    ],
    [
      "a join request without a name names someone",
      "join-request:new",
      undefined,
      () => expect(avisos.get().lista[0]?.texto).toBe("Alguém pediu para entrar no grupo. Aprove pelo celular."),
    ],
    [
      "a declined request tells the user",
      "join-request:declined",
      undefined,
      () => expect(avisos.get().lista[0]?.texto).toBe("Seu pedido para entrar no grupo foi recusado."),
    ],
    [
      "this session revoked signs out without telling the server",
      "session:revoked",
      { sessionId: "s1" },
      () => expect(sair).toHaveBeenCalledExactlyOnceWith(AVISO_DE_REVOGACAO),
    ],
  ])("%s", async (_nome, evento, dados, verificar) => {
    emitir(evento, dados);
    await vi.waitFor(verificar);
  });

  it("a deletion, a delivery and a cleared history mark the conversation's messages changed", async () => {
    const antes = estadoCliente.get().versaoMensagens.c1 ?? 0;
    emitir("message:deleted", { conversationId: "c1", messageId: 7 });
    emitir("message:delivered", { conversationId: "c1", userId: "ana", deliveredUpToId: 7 });
    emitir("conversation:cleared", { conversationId: "c1", upToId: 7 });
    await vi.waitFor(() => expect(estadoCliente.get().versaoMensagens.c1).toBe(antes + 3));
  });

  it("a reaction marks the messages changed but not the list", async () => {
    const antes = estadoCliente.get();
    emitir("reaction:removed", { messageId: 7, reactions: [] });
    await vi.waitFor(() => expect(estadoCliente.get().versaoMensagens.c1).toBe((antes.versaoMensagens.c1 ?? 0) + 1));
    expect(estadoCliente.get().versaoConversas).toBe(antes.versaoConversas);
  });

  it("a removed conversation the server no longer shows is marked as left", async () => {
    rest.responder = (p) => (caminho(p) === "/v1/conversations/c1" ? { status: 404 } : { status: 500 });
    emitir("conversation:removed", { conversationId: "c1" });
    await vi.waitFor(() => expect(host.conversas.get("c1")?.leftAt).toEqual(expect.any(String)));
  });

  it("a typing stop removes the entry", async () => {
    estadoCliente.set({ digitando: { c1: { ana: { nome: "Ana", ate: Date.now() + 5000 } } } });
    emitir("typing:stop", { conversationId: "c1", userId: "ana" });
    await vi.waitFor(() => expect(estadoCliente.get().digitando.c1).toEqual({}));
  });

  it("a failing host command is left to the next sync and the connection goes on", async () => {
    host.recusas.set("apagada", "database is locked");
    host.recusas.set("ingerir", "database is locked");
    emitir("message:deleted", { conversationId: "c1", messageId: 7 });
    emitir("message:new", mensagem(8));
    await depoisDosEventos();
    expect(host.mensagens.get("p:m7")?.content).toBe("oi 7");
    expect(tempoRealConectado()).toBe(true);
  });
});

describe("events changing nothing", () => {
  it.each<[string, string, unknown]>([
    ["own delivery", "message:delivered", { conversationId: "c1", userId: "eu", deliveredUpToId: 7 }],
    ["own typing on another device", "typing:start", { conversationId: "c1", userId: "eu", name: "Eu" }],
    ["another session revoked", "session:revoked", { sessionId: "s2" }],
    ["topics changed", "topics:changed", { anything: true }],
    ...(
      [
        ["message:new", null],
        ["message:new", "texto"],
        ["message:new", [mensagem(8)]],
        ["message:new", { id: 8, senderId: "ana" }],
        ["message:updated", { conversationId: 5 }],
        ["message:deleted", { conversationId: "c1" }],
        ["message:deleted", { conversationId: "c1", messageId: "7" }],
        ["message:deleted", { conversationId: "c1", messageId: 7, scope: 5 }],
        ["message:deleted", { messageId: 7 }],
        ["message:delivered", { conversationId: "c1", userId: "ana" }],
        ["message:delivered", { conversationId: "c1", userId: "ana", deliveredUpToId: 1.5 }],
        ["message:delivered", { conversationId: "c1", deliveredUpToId: 7 }],
        ["message:read", { conversationId: "c1", userId: "eu", readUpToId: 7 }],
        ["message:read", { conversationId: "c1", userId: "ana", readUpToId: "7" }],
        ["message:read", null],
        ["reaction:added", { messageId: 7, reactions: "👍" }],
        ["reaction:added", { messageId: "7", reactions: [] }],
        ["typing:start", { conversationId: "c1", userId: "ana" }],
        ["typing:start", { conversationId: 1, userId: "ana", name: "Ana" }],
        ["typing:stop", {}],
        ["presence:update", { online: true }],
        ["presence:update", { userId: 3, online: true }],
        ["presence:update", "ana"],
        ["conversation:new", { title: "sem id" }],
        ["conversation:updated", { id: 4 }],
        ["conversation:updated", [{ id: "c1" }]],
        ["conversation:removed", {}],
        ["conversation:removed", { conversationId: null }],
        ["conversation:cleared", { conversationId: "c1" }],
        ["conversation:cleared", { conversationId: "c1", upToId: "3" }],
        ["session:revoked", {}],
        ["session:revoked", { sessionId: 1 }],
        ["session:revoked", null],
        ["location:live", { messageId: 7, live: 5 }],
        ["location:live", { messageId: 7, live: null }],
        ["location:live", { messageId: null, live: {} }],
        ["location:live", { messageId: {}, live: {} }],
        ["draft:updated", { draft: "x" }],
        ["draft:updated", null],
      ] as [string, unknown][]
    ).map(([evento, dados]): [string, string, unknown] => [`malformed ${JSON.stringify(dados)}`, evento, dados]),
  ])("%s (%s)", async (_nome, evento, dados) => {
    const antes = estadoCliente.get();
    emitir(evento, dados);
    await depoisDosEventos();
    const depois = estadoCliente.get();
    expect(comandos()).toEqual([]);
    expect(rest.pedidos).toEqual([]);
    expect(agendadas()).toEqual([]);
    expect(sair).not.toHaveBeenCalled();
    expect(avisos.get().lista).toEqual([]);
    expect([depois.digitando, depois.presenca, depois.aoVivo]).toEqual([antes.digitando, antes.presenca, antes.aoVivo]);
    expect([depois.versaoConversas, depois.versaoMensagens]).toEqual([antes.versaoConversas, antes.versaoMensagens]);
    expect(tempoRealConectado()).toBe(true);
  });
});
