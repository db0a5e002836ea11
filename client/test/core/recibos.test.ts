import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../src/core/http";
import { enviarRecibosPendentes, esquecerRecibos, marcarEntregue } from "../../src/core/recibos";

const tempoReal = vi.hoisted(() => ({
  pedirTempoReal: vi.fn<(evento: string, dados: unknown, espera?: number) => Promise<unknown>>(),
  tempoRealConectado: vi.fn(() => true),
}));
vi.mock("../../src/core/tempoReal", () => tempoReal);
vi.mock("../../src/host/transporte", async () => (await import("./hostFalso")).transporteFalso);

const enviados = () => tempoReal.pedirTempoReal.mock.calls.map(([evento, dados, espera]) => [evento, dados, espera]);
const recibo = (conversationId: string, messageId: number) => [
  "message:delivered",
  { conversationId, messageId },
  8000,
];

beforeEach(() => {
  vi.useFakeTimers();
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
