// The one-request operations against the in-memory host and the real REST client with a scripted server.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente } from "../../../src/core/comum/estado";
import type { PedidoHttp } from "../../../src/core/conexao/http";
import {
  abrirDireta,
  abrirUmaVez,
  apagarMensagem,
  arquivarConversa,
  contarVistas,
  editarMensagem,
  fixarConversa,
  mudarModoLento,
  mudarTemporarias,
  reagir,
  salvarRascunho,
  silenciarConversa,
  tirarMarcaDeNaoLida,
} from "../../../src/core/envio/operacoes";
import { esquecerRecibos } from "../../../src/core/leitura/recibos";
import { host } from "../hostFalso";
import { caminho, consulta, entrar, instalarRest, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

type Registro = Record<string, unknown>;

const mensagem = (extra: Registro = {}): Registro => ({
  id: 7,
  publicId: "m7",
  conversationId: "c1",
  senderId: "eu",
  type: "TEXT",
  content: " oi ",
  reactions: [],
  ...extra,
});

const textosDosAvisos = () => avisos.get().lista.map((a) => [a.tom, a.texto]);
const pedidos = () =>
  rest.pedidos.map((p) => [p.method, caminho(p), p.body ? JSON.parse(p.body) : consulta(p)] as const);
const erro = (status: number, code: string, details: Registro = {}) => ({
  status,
  body: { error: { code, message: code, details } },
});

beforeEach(async () => {
  vi.useRealTimers();
  host.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  host.chamadas = [];
  host.conversas.set("c1", { id: "c1", type: "GROUP", isMuted: false });
  host.mensagens.set("p:m7", { ...mensagem(), key: "p:m7" });
  estadoCliente.set({ eu: { id: "eu" }, vistas: {} });
  avisos.set({ lista: [] });
  esquecerRecibos();
});

describe("message operations", () => {
  it("an edit sends the trimmed text and stores the answered copy", async () => {
    rest.responder = (p) => ({
      status: 200,
      body: { ...mensagem(), content: JSON.parse(p.body ?? "").content, editedAt: "x" },
    });
    expect(await editarMensagem(mensagem(), "  tchau ")).toBe(true);
    expect(pedidos()).toEqual([["PATCH", "/v1/messages/m7", { content: "tchau" }]]);
    expect(host.mensagens.get("p:m7")).toMatchObject({ content: "tchau", editedAt: "x" });
    expect(host.chamadasDe("ingerir")[0]).toMatchObject({ fonte: "ack" });
  });

  it("an edit that changes nothing once trimmed sends nothing", async () => {
    expect(await editarMensagem(mensagem(), "oi  ")).toBe(false);
    expect(rest.pedidos).toEqual([]);
  });

  it.each<["me" | "everyone", Registro]>([
    ["me", { hidden: true }],
    ["everyone", { content: null, deletedAt: expect.any(String) }],
  ])("a delete for %s reaches the server, then the store", async (escopo, depois) => {
    rest.responder = () => ({ status: 204 });
    const versao = estadoCliente.get().versaoConversas;
    expect(await apagarMensagem(mensagem(), escopo)).toBe(true);
    expect(pedidos()).toEqual([["DELETE", "/v1/messages/m7", { scope: escopo }]]);
    expect(host.chamadasDe("apagada")).toEqual([{ conversa: "c1", id: 7, escopo, quando: expect.any(String) }]);
    expect(host.mensagens.get("p:m7")).toMatchObject(depois);
    expect(estadoCliente.get().versaoConversas).toBe(versao + 1);
  });

  it("a delete refused by the server leaves the store alone and says why", async () => {
    rest.responder = () => erro(403, "NOT_A_MEMBER");
    expect(await apagarMensagem(mensagem(), "everyone")).toBe(false);
    expect(host.chamadasDe("apagada")).toEqual([]);
    expect(textosDosAvisos()).toEqual([["erro", "Você não participa mais desta conversa."]]);
  });

  it("a message not stored by the server cannot be deleted there", async () => {
    expect(await apagarMensagem(mensagem({ id: null, publicId: null }), "everyone")).toBe(false);
    expect(rest.pedidos).toEqual([]);
  });

  it.each<[string, Registro[], string, string]>([
    [
      "adds a reaction the user has not left",
      [{ reaction: "👍", count: 1, userIds: ["ana"] }],
      "POST",
      "/v1/messages/m7/reactions",
    ],
    [
      "removes the user's own reaction",
      [{ reaction: "👍", count: 1, userIds: ["eu"] }],
      "DELETE",
      "/v1/messages/m7/reactions/%F0%9F%91%8D",
    ],
  ])("a reaction %s and stores the answered copy", async (_nome, reactions, metodo, rota) => {
    const depois = [{ reaction: "❤️", count: 1, userIds: ["eu"] }];
    rest.responder = () => ({ status: 200, body: mensagem({ reactions: depois }) });
    expect(await reagir(mensagem({ reactions }), "👍")).toBe(true);
    const [pedido] = rest.pedidos as PedidoHttp[];
    expect([pedido?.method, new URL(pedido?.url ?? "").pathname]).toEqual([metodo, rota]);
    expect(host.mensagens.get("p:m7")?.reactions).toEqual(depois);
  });

  it("a reaction answered with nothing changes nothing in the store", async () => {
    rest.responder = () => ({ status: 204 });
    expect(await reagir(mensagem(), "👍")).toBe(true);
    expect(host.chamadasDe("ingerir")).toEqual([]);
  });

  it.each<[string, Registro, string]>([
    [
      "TOO_MANY_REACTIONS",
      erro(400, "VALIDATION_ERROR", { reason: "TOO_MANY_REACTIONS" }),
      "Cada pessoa pode deixar até 3 reações por mensagem.",
    ],
    [
      "REACTIONS_OFF",
      erro(403, "FORBIDDEN", { reason: "REACTIONS_OFF" }),
      "As reações estão desligadas nesta conversa.",
    ],
    [
      "REACTION_NOT_ALLOWED",
      erro(403, "FORBIDDEN", { reason: "REACTION_NOT_ALLOWED" }),
      "Essa reação não está liberada nesta conversa.",
    ],
    ["another refusal", erro(403, "FORBIDDEN"), "Você não participa mais desta conversa."],
  ])("a reaction refused with %s says so", async (_nome, resposta, texto) => {
    rest.responder = () => resposta as { status: number };
    expect(await reagir(mensagem(), "👍")).toBe(false);
    expect(textosDosAvisos()).toEqual([["erro", texto]]);
  });

  it("opening view-once media answers its first attachment and stores the opened copy", async () => {
    rest.responder = () => ({
      status: 200,
      body: { message: mensagem({ viewOnceOpenedBy: ["eu"] }), attachments: [{ id: "a1", url: "https://s/a1" }] },
    });
    expect(await abrirUmaVez(mensagem())).toEqual({ id: "a1", url: "https://s/a1" });
    expect(pedidos()).toEqual([["POST", "/v1/messages/m7/open", {}]]);
    expect(host.mensagens.get("p:m7")?.viewOnceOpenedBy).toEqual(["eu"]);
  });

  it.each<[string, Registro, string]>([
    ["already opened", erro(403, "FORBIDDEN", { reason: "ALREADY_OPENED" }), "Você já abriu esta mensagem."],
    ["expired", erro(410, "HTTP_ERROR", { reason: "EXPIRED" }), "Esta mídia não está mais disponível."],
    ["anything else", erro(500, "INTERNAL"), "Não deu para abrir agora."],
  ])("opening view-once media %s says so", async (_nome, resposta, texto) => {
    rest.responder = () => resposta as { status: number };
    expect(await abrirUmaVez(mensagem())).toBeNull();
    expect(textosDosAvisos()).toEqual([["erro", texto]]);
  });
});

describe("conversation operations", () => {
  it.each<[string, () => Promise<boolean>, string, Registro]>([
    ["mute", () => silenciarConversa("c1", true), "/v1/conversations/c1/settings", { isMuted: true }],
    ["pin", () => fixarConversa("c1", true), "/v1/conversations/c1/settings", { isPinned: true }],
    ["archive", () => arquivarConversa("c1", false), "/v1/conversations/c1/settings", { isArchived: false }],
    [
      "temporary messages",
      () => mudarTemporarias("c1", 86400),
      "/v1/conversations/c1/options",
      { messageTtlSeconds: 86400 },
    ],
    ["slow mode off", () => mudarModoLento("c1", null), "/v1/conversations/c1/options", { slowModeSeconds: null }],
  ])("%s sends one PATCH and writes the answered conversation", async (_nome, fazer, rota, corpo) => {
    rest.responder = (p) => ({ status: 200, body: { id: "c1", type: "GROUP", ...JSON.parse(p.body ?? "{}") } });
    const versao = estadoCliente.get().versaoConversas;
    expect(await fazer()).toBe(true);
    expect(pedidos()).toEqual([["PATCH", rota, corpo]]);
    expect(host.conversas.get("c1")).toMatchObject(corpo);
    expect(estadoCliente.get().versaoConversas).toBe(versao + 1);
  });

  it("a refused setting says why and changes nothing", async () => {
    rest.responder = () => erro(403, "NOT_ADMIN");
    expect(await mudarModoLento("c1", 30)).toBe(false);
    expect(host.chamadasDe("gravar_conversas")).toEqual([]);
    expect(textosDosAvisos()).toEqual([["erro", "Só os administradores podem fazer isso aqui."]]);
  });

  it.each<[string, () => Promise<unknown>]>([
    ["clearing the unread mark", () => tirarMarcaDeNaoLida("c1")],
    ["saving a draft", () => salvarRascunho("c1", "rascunho")],
    ["reporting channel views", () => contarVistas("c1", [1, 2])],
  ])("%s fails without a word", async (_nome, fazer) => {
    rest.responder = () => ({ status: 503 });
    await fazer();
    expect(rest.pedidos).toHaveLength(1);
    expect(textosDosAvisos()).toEqual([]);
  });

  it("clearing the unread mark and saving a draft send what the server expects", async () => {
    rest.responder = (p) =>
      p.method === "PATCH" ? { status: 200, body: { id: "c1", markedUnread: false } } : { status: 204 };
    await tirarMarcaDeNaoLida("c1");
    await salvarRascunho("c1", "até já");
    expect(pedidos()).toEqual([
      ["PATCH", "/v1/conversations/c1/settings", { markedUnread: false }],
      ["PUT", "/v1/conversations/c1/draft", { text: "até já", replyToMessageId: null }],
    ]);
    expect(host.conversas.get("c1")?.markedUnread).toBe(false);
  });

  it("channel views go 100 ids a request and their counts are kept", async () => {
    rest.responder = (p) => ({
      status: 200,
      body: { views: JSON.parse(p.body ?? "").messageIds.map((id: number) => ({ messageId: id, count: id * 2 })) },
    });
    const ids = Array.from({ length: 150 }, (_v, i) => i + 1);
    await contarVistas("c9", ids);
    expect(rest.pedidos.map((p) => [caminho(p), JSON.parse(p.body ?? "").messageIds.length])).toEqual([
      ["/v1/channels/c9/views", 100],
      ["/v1/channels/c9/views", 50],
    ]);
    expect(estadoCliente.get().vistas["150"]).toBe(300);
    expect(Object.keys(estadoCliente.get().vistas)).toHaveLength(150);
  });

  it("a new direct conversation is stored and its id answered, or the failure said", async () => {
    rest.responder = () => ({ status: 200, body: { id: "d-ana", type: "DIRECT", peerId: "ana" } });
    expect(await abrirDireta("ana")).toBe("d-ana");
    expect(pedidos()).toEqual([["POST", "/v1/conversations", { type: "DIRECT", userId: "ana" }]]);
    expect(host.conversas.get("d-ana")).toMatchObject({ peerId: "ana" });
    rest.responder = () => erro(403, "BLOCKED");
    expect(await abrirDireta("bia")).toBeNull();
    expect(textosDosAvisos()).toEqual([["erro", "Não dá para mandar mensagem para esta pessoa."]]);
  });
});
