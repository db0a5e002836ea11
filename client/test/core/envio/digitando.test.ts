import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { digitei, esquecerDigitacao, pareiDeDigitar } from "../../../src/core/envio/digitando";

const tempoReal = vi.hoisted(() => ({ emitirTempoReal: vi.fn() }));
vi.mock("../../../src/core/conexao/tempoReal", () => tempoReal);

/** Each signal sent, with the fake clock's time. */
let sinais: [number, string, unknown][] = [];
const inicio = Date.parse("2026-05-04T12:00:00.000Z");

beforeEach(() => {
  vi.useFakeTimers({ now: inicio });
  sinais = [];
  tempoReal.emitirTempoReal.mockReset().mockImplementation((evento: string, dados: unknown) => {
    sinais.push([Date.now() - inicio, evento, dados]);
  });
});

afterEach(() => {
  esquecerDigitacao();
  vi.useRealTimers();
});

const c1 = { conversationId: "c1" };

describe("typing signals", () => {
  it("typing for 10 s sends a start about every 2 s and one stop 3 s after the last change", async () => {
    let texto = "";
    for (let t = 0; t < 10_000; t += 100) {
      texto += "a";
      digitei("c1", texto);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(sinais.filter(([, e]) => e === "typing:start").map(([t]) => t)).toEqual([0, 2100, 4200, 6300, 8400]);
    expect(sinais.filter(([, e]) => e === "typing:stop")).toEqual([]);
    // The last change was at 9900 ms.
    await vi.advanceTimersByTimeAsync(2899);
    expect(sinais.filter(([, e]) => e === "typing:stop")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sinais.filter(([, e]) => e === "typing:stop")).toEqual([[12_900, "typing:stop", c1]]);
  });

  it.each<[string, () => void, [number, string, unknown][]]>([
    ["clearing the text stops at once", () => digitei("c1", "   "), [[500, "typing:stop", c1]]],
    ["sending stops at once", () => pareiDeDigitar("c1"), [[500, "typing:stop", c1]]],
    ["leaving the conversation stops nothing", () => esquecerDigitacao("c1"), []],
  ])("%s", async (_nome, fazer, depois) => {
    digitei("c1", "oi");
    await vi.advanceTimersByTimeAsync(500);
    fazer();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sinais).toEqual([[0, "typing:start", c1], ...depois]);
  });

  it("a blank text or a stop without a start sends nothing, and a new start follows a stop at once", async () => {
    digitei("c1", "");
    pareiDeDigitar("c1");
    expect(sinais).toEqual([]);
    digitei("c1", "a");
    pareiDeDigitar("c1");
    await vi.advanceTimersByTimeAsync(100);
    digitei("c1", "b");
    expect(sinais.map(([t, e]) => [t, e])).toEqual([
      [0, "typing:start"],
      [0, "typing:stop"],
      [100, "typing:start"],
    ]);
  });

  it("keeps each conversation's composer apart", async () => {
    digitei("c1", "a");
    digitei("c2", "b");
    pareiDeDigitar("c1");
    await vi.advanceTimersByTimeAsync(3000);
    expect(sinais.map(([t, e, d]) => [t, e, (d as typeof c1).conversationId])).toEqual([
      [0, "typing:start", "c1"],
      [0, "typing:start", "c2"],
      [0, "typing:stop", "c1"],
      [3000, "typing:stop", "c2"],
    ]);
  });
});
