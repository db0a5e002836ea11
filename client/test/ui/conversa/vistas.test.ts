import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const operacoes = vi.hoisted(() => ({ contarVistas: vi.fn(async (_c: string, _ids: readonly number[]) => {}) }));
vi.mock("../../../src/core/envio/operacoes", () => operacoes);

const { vistas } = await import("../../../src/ui/conversa/vistas");

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("channel views", () => {
  it("gather sightings per channel for 800 ms after the latest, and report each id once per run", () => {
    vistas("canal1", [1, 2, 0, -3]);
    vi.advanceTimersByTime(700);
    vistas("canal1", [2, 3]);
    vistas("canal2", [9]);
    vi.advanceTimersByTime(799);
    expect(operacoes.contarVistas).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(operacoes.contarVistas.mock.calls).toEqual([
      ["canal1", [1, 2, 3]],
      ["canal2", [9]],
    ]);
    vistas("canal1", [1, 3]);
    vi.advanceTimersByTime(1000);
    expect(operacoes.contarVistas).toHaveBeenCalledTimes(2);
  });
});
