// @vitest-environment node
// The realtime connection against a real Socket.IO server: the handshake's token, refusals, acknowledgements.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import { ApiError } from "../../../src/core/conexao/http";
import {
  aoConectar,
  aoCriarConexao,
  aoRecusarSessao,
  conectarTempoReal,
  emitirTempoReal,
  fecharTempoReal,
  pedirTempoReal,
  type Socket,
  tempoRealConectado,
} from "../../../src/core/conexao/tempoReal";
import { autenticacao, caminho, entrar, instalarRest, pedidosPara, rest } from "../restFalso";
import { iniciarServidor, type ServidorDeTeste } from "../servidorTempoReal";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

let servidor: ServidorDeTeste;
let criadas: Socket[];
let conexoes: number;
let pararAoConectar: () => void;

const conectado = () => vi.waitFor(() => expect(tempoRealConectado()).toBe(true), { timeout: 4000 });

beforeAll(async () => {
  servidor = await iniciarServidor();
});

afterAll(async () => {
  await servidor.fechar();
});

beforeEach(async () => {
  instalarRest(servidor.origem);
  rest.responder = (p) =>
    caminho(p) === "/v1/auth/refresh" ? { status: 200, body: autenticacao("renovado") } : { status: 404 };
  await entrar("t1");
  servidor.tokens.length = 0;
  servidor.recebidos.length = 0;
  servidor.sockets.length = 0;
  servidor.recusa = () => null;
  servidor.responder = () => ({ ok: true });
  criadas = [];
  conexoes = 0;
  aoCriarConexao((c) => criadas.push(c));
  aoRecusarSessao(null);
  pararAoConectar = aoConectar(() => {
    conexoes += 1;
  });
});

afterEach(() => {
  pararAoConectar();
  fecharTempoReal();
});

describe("the handshake", () => {
  it("presents the session's current token on every attempt, the server-ended reconnect included", async () => {
    conectarTempoReal();
    await conectado();
    expect(estadoCliente.get().conexao).toBe("conectado");
    await entrar("t2");
    servidor.atual().disconnect(true);
    await vi.waitFor(() => expect(estadoCliente.get().conexao).toBe("desconectado"));
    await conectado();
    expect(servidor.tokens).toEqual(["t1", "t2"]);
    expect(criadas).toHaveLength(1);
    expect(conexoes).toBe(2);
  });

  it("renews an expired token and connects with the new one", async () => {
    servidor.recusa = (token) => (token === "t1" ? "TOKEN_EXPIRED" : null);
    conectarTempoReal();
    await conectado();
    expect(servidor.tokens).toEqual(["t1", "renovado"]);
    expect(pedidosPara("/v1/auth/refresh")).toHaveLength(1);
  });

  it("hands a revoked session to its hook and does not try again", async () => {
    const revogada = vi.fn();
    aoRecusarSessao(revogada);
    servidor.recusa = () => "SESSION_REVOKED";
    conectarTempoReal();
    await vi.waitFor(() => expect(revogada).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 500));
    expect(servidor.tokens).toHaveLength(1);
    expect(conexoes).toBe(0);
  });

  it("keeps the handlers of one connection object across a lost transport", async () => {
    const recebido = vi.fn();
    aoCriarConexao((c) => {
      criadas.push(c);
      c.on("teste:eco", recebido);
    });
    conectarTempoReal();
    await conectado();
    servidor.atual().conn.close();
    await vi.waitFor(() => expect(conexoes).toBe(2), { timeout: 4000 });
    servidor.atual().emit("teste:eco", 1);
    await vi.waitFor(() => expect(recebido).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 100));
    expect(recebido).toHaveBeenCalledTimes(1);
    expect(criadas).toHaveLength(1);
  });

  it("closes: the server sees the client leave, and the next connect builds a new connection", async () => {
    conectarTempoReal();
    await conectado();
    const primeira = servidor.atual();
    fecharTempoReal();
    expect(estadoCliente.get().conexao).toBe("desconectado");
    expect(tempoRealConectado()).toBe(false);
    await vi.waitFor(() => expect(primeira.connected).toBe(false));
    conectarTempoReal();
    await conectado();
    expect(criadas).toHaveLength(2);
    expect(criadas[1]).not.toBe(criadas[0]);
  });
});

async function falha(promessa: Promise<unknown>): Promise<ApiError> {
  const erro = await promessa.then(
    () => null,
    (e: unknown) => e,
  );
  expect(erro).toBeInstanceOf(ApiError);
  return erro as ApiError;
}

describe("requests with acknowledgement", () => {
  it("resolve with the server's acknowledgement", async () => {
    servidor.responder = (evento, dados) => ({ evento, dados });
    conectarTempoReal();
    await conectado();
    await expect(pedirTempoReal("presence:subscribe", { userIds: ["a"] })).resolves.toEqual({
      evento: "presence:subscribe",
      dados: { userIds: ["a"] },
    });
  });

  it("resolve with the acknowledgement's texts well formed", async () => {
    servidor.responder = () => ({ message: { content: "oi \uD800", reactions: [{ emoji: "\uDE00" }] } });
    conectarTempoReal();
    await conectado();
    await expect(pedirTempoReal("message:send", {})).resolves.toEqual({
      message: { content: "oi \uFFFD", reactions: [{ emoji: "\uFFFD" }] },
    });
  });

  it.each<[string, unknown, [string, string, Record<string, unknown>]]>([
    [
      "the server's error",
      { error: { code: "NOT_A_MEMBER", message: "Fora", details: { a: 1 } } },
      ["NOT_A_MEMBER", "Fora", { a: 1 }],
    ],
    ["an empty error", { error: {} }, ["INTERNAL", "Erro", {}]],
    ["an error that is a text", { error: "quebrou" }, ["INTERNAL", "Erro", {}]],
  ])("fail with %s", async (_nome, resposta, [code, message, details]) => {
    servidor.responder = () => resposta;
    conectarTempoReal();
    await conectado();
    const erro = await falha(pedirTempoReal("message:send", {}));
    expect({ code: erro.code, message: erro.message, status: erro.status, details: erro.details }).toEqual({
      code,
      message,
      status: 0,
      details,
    });
  });

  it("fail with TIMEOUT when no acknowledgement comes within the wait", async () => {
    servidor.responder = () => undefined;
    conectarTempoReal();
    await conectado();
    const erro = await falha(pedirTempoReal("message:read", {}, 150));
    expect([erro.code, erro.message, erro.status]).toEqual(["TIMEOUT", "Sem resposta do servidor", 0]);
  });

  it("fail at once while disconnected and never reach the server, nor do plain events", async () => {
    conectarTempoReal();
    const erro = await falha(pedirTempoReal("message:delivered", { conversationId: "c1", messageId: 1 }));
    expect([erro.code, erro.message, erro.status, erro.rede]).toEqual(["NETWORK", "Desconectado", 0, true]);
    emitirTempoReal("typing:start", { conversationId: "c1" });
    await conectado();
    emitirTempoReal("typing:stop", { conversationId: "c1" });
    await vi.waitFor(() => expect(servidor.recebidos).toHaveLength(1));
    expect(servidor.recebidos).toEqual([{ evento: "typing:stop", dados: { conversationId: "c1" } }]);
  });
});
