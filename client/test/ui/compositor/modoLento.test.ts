import { describe, expect, it } from "vitest";
import { contagem } from "../../../src/ui/compositor/modoLento";

describe("the slow-mode countdown", () => {
  it.each([
    [30_000, "0:30"],
    [29_001, "0:30"],
    [500, "0:01"],
    [61_000, "1:01"],
    [3_599_000, "59:59"],
    [3_600_000, "1:00:00"],
    [36_005_000, "10:00:05"],
  ])("of %i ms reads %s", (ms, texto) => {
    expect(contagem(ms)).toBe(texto);
  });
});
