import { describe, expect, it } from "vitest";
import {
  aparar,
  descer,
  emVoltaDe,
  type Janela,
  LOTE,
  limitesDa,
  MAXIMO,
  NO_FIM,
  PRIMEIROS,
  subir,
} from "../../../src/ui/conversa/janela";

const linhas = (de: number, ate: number) => Array.from({ length: ate - de + 1 }, (_, i) => ({ chave: `k${de + i}` }));

describe("the window of drawn rows", () => {
  const desenhadas = (itens: readonly { chave: string }[], j: Janela) => {
    const { inicio, fim } = limitesDa(itens, j);
    return itens.slice(inicio, fim).map((l) => l.chave);
  };

  it("starts with the newest rows, or all of a short column", () => {
    expect(limitesDa(linhas(1, 100), NO_FIM)).toEqual({ inicio: 100 - PRIMEIROS, fim: 100 });
    expect(limitesDa(linhas(1, 5), NO_FIM)).toEqual({ inicio: 0, fim: 5 });
    expect(limitesDa([], NO_FIM)).toEqual({ inicio: 0, fim: 0 });
  });

  it("climbs a step at a time to the first row, never drawing more than the most", () => {
    const itens = linhas(1, 1000);
    let janela: Janela = NO_FIM;
    const vistos: number[] = [];
    for (let passo = subir(itens, limitesDa(itens, janela)); passo !== null; ) {
      janela = passo;
      const { inicio, fim } = limitesDa(itens, janela);
      expect(fim - inicio).toBeLessThanOrEqual(MAXIMO);
      vistos.push(inicio);
      passo = subir(itens, { inicio, fim });
    }
    expect(vistos[0]).toBe(1000 - PRIMEIROS - LOTE);
    expect(vistos.at(-1)).toBe(0);
    expect(desenhadas(itens, janela)).toEqual(linhas(1, MAXIMO).map((l) => l.chave));
    // And back down to the end, letting go of the top.
    for (let passo = descer(itens, limitesDa(itens, janela)); passo !== null; ) {
      janela = passo;
      const { inicio, fim } = limitesDa(itens, janela);
      expect(fim - inicio).toBeLessThanOrEqual(MAXIMO);
      passo = descer(itens, { inicio, fim });
    }
    expect(janela.base).toBeNull();
    expect(desenhadas(itens, janela)).toEqual(linhas(1000 - MAXIMO + 1, 1000).map((l) => l.chave));
  });

  it("stays on the same rows when an older page lands above or messages arrive below", () => {
    const itens = linhas(1, 300);
    const janela = emVoltaDe(itens, 100);
    const antes = desenhadas(itens, janela);
    expect(antes).toHaveLength(MAXIMO);
    expect(antes).toContain("k101");
    expect(desenhadas(linhas(-59, 360), janela)).toEqual(antes);
    // Following the end, arrivals are drawn at once.
    expect(desenhadas(linhas(1, 101), { topo: { chave: "k80", doFim: 21 }, base: null }).at(-1)).toBe("k101");
  });

  it("holds the same distance from the end when an edge row goes away", () => {
    const itens = linhas(1, 100).filter((l) => l.chave !== "k50");
    expect(limitesDa(itens, { topo: { chave: "k50", doFim: 51 }, base: null }).inicio).toBe(99 - 51);
    // Never fewer than the first rows drawn.
    expect(limitesDa(itens, { topo: { chave: "k50", doFim: 3 }, base: null }).inicio).toBe(99 - PRIMEIROS);
    expect(limitesDa(itens, { topo: { chave: "k10", doFim: 91 }, base: { chave: "k50", doFim: 51 } }).fim).toBe(49);
  });

  it("lets go of the oldest drawn rows only when messages piled up past the most at the end", () => {
    const itens = linhas(1, 400);
    const topo = { chave: "k201", doFim: 200 };
    expect(aparar(itens, { topo, base: null }, limitesDa(itens, { topo, base: null }))).toEqual({
      topo: { chave: `k${400 - MAXIMO + 1}`, doFim: MAXIMO },
      base: null,
    });
    const poucos = { chave: "k301", doFim: 100 };
    expect(aparar(itens, { topo: poucos, base: null }, limitesDa(itens, { topo: poucos, base: null }))).toBeNull();
  });
});
