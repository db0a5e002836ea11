import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import { ApiError } from "../../../src/core/conexao/http";
import {
  enviarRecibosPendentes,
  esquecerRecibos,
  marcarEntregue,
  marcarLida,
  marcarLidas,
} from "../../../src/core/leitura/recibos";
import { host } from "../hostFalso";
import { entrar, instalarRest, pedidosPara, rest } from "../restFalso";

const tempoReal = vi.hoisted(() => ({
  pedirTempoReal: vi.fn<(evento: string, dados: unknown, espera?: number) => Promise<unknown>>(),
  tempoRealConectado: vi.fn(() => true),
}));
vi.mock("../../../src/core/conexao/tempoReal", () => tempoReal);
vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

const enviados = () => tempoReal.pedirTempoReal.mock.calls.map(([evento, dados, espera]) => [evento, dados, espera]);
const recibo = (conversationId: string, messageId: number) => [
  "message:delivered",
  { conversationId, messageId },
  8000,
];

beforeEach(async () => {
  vi.useFakeTimers();
  instalarRest();
  await entrar("t1");
  rest.responder = () => ({ status: 204 });
  tempoReal.pedirTempoReal.mockReset().mockResolvedValue({});
  tempoReal.tempoRealConectado.mockReset().mockReturnValue(true);
});

afterEach(() => {
  esquecerRecibos();
  vi.useRealTimers();
});

describe("delivery receipts", () => {
  it("gather five messages of a conversation arriving within 300 ms into one receipt for the highest id", async () => {
    for (const id of [3, 7, 5, 9, 8]) {
      marcarEntregue("c1", id);
      await vi.advanceTimersByTimeAsync(60);
    }
    marcarEntregue("c2", 4);
    // The last mark of c1 was 60 ms ago: its receipt is due 240 ms from now.
    await vi.advanceTimersByTimeAsync(239);
    expect(enviados()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(enviados()).toEqual([recibo("c1", 9)]);
    await vi.advanceTimersByTimeAsync(60);
    expect(enviados()).toEqual([recibo("c1", 9), recibo("c2", 4)]);
  });

  it("send nothing at or below what the server acknowledged", async () => {
    marcarEntregue("c1", 50);
    await vi.advanceTimersByTimeAsync(300);
    marcarEntregue("c1", 40);
    marcarEntregue("c1", 50);
    await vi.advanceTimersByTimeAsync(1000);
    expect(enviados()).toEqual([recibo("c1", 50)]);
  });

  it("wait for the connection while it is down, and go out with the pending flush", async () => {
    tempoReal.tempoRealConectado.mockReturnValue(false);
    marcarEntregue("c1", 5);
    await vi.advanceTimersByTimeAsync(1000);
    expect(enviados()).toEqual([]);
    tempoReal.tempoRealConectado.mockReturnValue(true);
    enviarRecibosPendentes();
    await vi.advanceTimersByTimeAsync(0);
    expect(enviados()).toEqual([recibo("c1", 5)]);
  });

  it.each([
    ["times out", new ApiError("TIMEOUT", "Sem resposta do servidor", 0)],
    ["is refused", new ApiError("INTERNAL", "Erro", 0)],
  ])("stay pending when the acknowledgement %s", async (_nome, falha) => {
    tempoReal.pedirTempoReal.mockRejectedValueOnce(falha);
    marcarEntregue("c1", 5);
    await vi.advanceTimersByTimeAsync(300);
    enviarRecibosPendentes();
    await vi.advanceTimersByTimeAsync(0);
    enviarRecibosPendentes();
    await vi.advanceTimersByTimeAsync(0);
    expect(enviados()).toEqual([recibo("c1", 5), recibo("c1", 5)]);
  });

  it("keep a higher id queued while a lower one awaits its acknowledgement, and send it next", async () => {
    let confirmar = (_v: unknown) => {};
    tempoReal.pedirTempoReal.mockImplementationOnce(() => new Promise((r) => (confirmar = r)));
    marcarEntregue("c1", 5);
    await vi.advanceTimersByTimeAsync(300);
    marcarEntregue("c1", 8);
    confirmar({});
    await vi.advanceTimersByTimeAsync(300);
    expect(enviados()).toEqual([recibo("c1", 5), recibo("c1", 8)]);
    enviarRecibosPendentes();
    await vi.advanceTimersByTimeAsync(0);
    expect(enviados()).toHaveLength(2);
  });

  it("are dropped with their timers at sign-out, and a late acknowledgement changes nothing", async () => {
    let confirmar = (_v: unknown) => {};
    tempoReal.pedirTempoReal.mockImplementationOnce(() => new Promise((r) => (confirmar = r)));
    marcarEntregue("c1", 5);
    await vi.advanceTimersByTimeAsync(300);
    marcarEntregue("c2", 3);
    esquecerRecibos();
    confirmar({});
    await vi.advanceTimersByTimeAsync(1000);
    enviarRecibosPendentes();
    // The next account may report c1 up to 5 again: nothing of the old account's acknowledgements remains.
    marcarEntregue("c1", 5);
    await vi.advanceTimersByTimeAsync(300);
    expect(enviados()).toEqual([recibo("c1", 5), recibo("c1", 5)]);
  });

  it.each<[string, unknown, unknown]>([
    ["an empty conversation", "", 5],
    ["a text id", "c1", "5"],
    ["a fractional id", "c1", 5.5],
    ["id 0", "c1", 0],
  ])("ignore %s", async (_nome, conversa, id) => {
    marcarEntregue(conversa as string, id as number);
    await vi.advanceTimersByTimeAsync(1000);
    expect(enviados()).toEqual([]);
  });
});

describe("read receipts", () => {
  const leitura = (conversationId: string, lastReadMessageId: number) => [
    "message:read",
    { conversationId, lastReadMessageId },
    8000,
  ];

  it("gather for 500 ms into one receipt for the highest id, with a delivery receipt up to it", async () => {
    marcarLida("c1", 4);
    await vi.advanceTimersByTimeAsync(200);
    marcarLida("c1", 6);
    await vi.advanceTimersByTimeAsync(300);
    expect(enviados()).toEqual([recibo("c1", 6)]);
    await vi.advanceTimersByTimeAsync(199);
    expect(enviados()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(enviados()).toEqual([recibo("c1", 6), leitura("c1", 6)]);
  });

  it("send nothing, not even a delivery receipt, at or below the read the server acknowledged", async () => {
    marcarLida("c1", 50);
    await vi.advanceTimersByTimeAsync(500);
    marcarLida("c1", 40);
    await vi.advanceTimersByTimeAsync(1000);
    expect(enviados()).toEqual([recibo("c1", 50), leitura("c1", 50)]);
  });

  it("go by REST while disconnected, while the delivery receipt waits for the connection", async () => {
    tempoReal.tempoRealConectado.mockReturnValue(false);
    marcarLida("c1", 9);
    await vi.advanceTimersByTimeAsync(500);
    expect(enviados()).toEqual([]);
    const lidas = pedidosPara("/v1/conversations/c1/read");
    expect(lidas.map((p) => [p.method, JSON.parse(p.body ?? "")])).toEqual([["POST", { lastReadMessageId: 9 }]]);
    tempoReal.tempoRealConectado.mockReturnValue(true);
    enviarRecibosPendentes();
    await vi.advanceTimersByTimeAsync(0);
    // The read went through REST and is not reported again.
    expect(enviados()).toEqual([recibo("c1", 9)]);
  });

  it("stay pending when the REST read fails, and go out with the next flush", async () => {
    tempoReal.tempoRealConectado.mockReturnValue(false);
    rest.responder = () => ({ status: 503 });
    marcarLida("c1", 9);
    await vi.advanceTimersByTimeAsync(500);
    tempoReal.tempoRealConectado.mockReturnValue(true);
    enviarRecibosPendentes();
    await vi.advanceTimersByTimeAsync(0);
    expect(enviados()).toEqual([recibo("c1", 9), leitura("c1", 9)]);
  });

  it("marcarLidas also moves the user's own read position in the store", async () => {
    host.zerar();
    host.conversas.set("c1", { id: "c1", unreadCount: 3 });
    estadoCliente.set({ eu: { id: "eu" } });
    marcarLidas("c1", 12);
    await vi.advanceTimersByTimeAsync(500);
    expect(host.chamadasDe("minha_leitura")).toEqual([{ conversa: "c1", ate: 12, eu: "eu" }]);
    expect(host.conversas.get("c1")).toMatchObject({ lastReadMessageId: 12, unreadCount: 0 });
    expect(enviados()).toEqual([recibo("c1", 12), leitura("c1", 12)]);
  });

  it("keep each conversation's timer apart", async () => {
    marcarLida("c1", 3);
    await vi.advanceTimersByTimeAsync(400);
    marcarLida("c2", 8);
    await vi.advanceTimersByTimeAsync(100);
    expect(enviados().filter(([evento]) => evento === "message:read")).toEqual([leitura("c1", 3)]);
  });
});
