import { describe, expect, it } from "vitest";
import type { Registro } from "../../../src/host/comandos";
import { inicioDoDesenho, LOTE, PRIMEIROS, topoDoPasso } from "../../../src/ui/conversa/desenhoGradual";
import { mantenedor, mesmaLista } from "../../../src/ui/conversa/useMensagens";

const linhas = (de: number, ate: number) => Array.from({ length: ate - de + 1 }, (_, i) => ({ chave: `k${de + i}` }));

describe("drawing the column in steps", () => {
  it("starts with the newest rows, or all of a short column", () => {
    expect(inicioDoDesenho(linhas(1, 100), null)).toBe(100 - PRIMEIROS);
    expect(inicioDoDesenho(linhas(1, 5), null)).toBe(0);
    expect(inicioDoDesenho([], null)).toBe(0);
  });

  it("climbs one step at a time up to the oldest row", () => {
    const itens = linhas(1, 60);
    let inicio = inicioDoDesenho(itens, null);
    const passos: number[] = [];
    while (inicio > 0) {
      inicio = inicioDoDesenho(itens, topoDoPasso(itens, inicio));
      passos.push(inicio);
    }
    const esperados = [];
    for (let i = 60 - PRIMEIROS - LOTE; i > 0; i -= LOTE) esperados.push(i);
    expect(passos).toEqual([...esperados, 0]);
  });

  it("keeps its first row when an older page lands above it or a message arrives below", () => {
    const topo = topoDoPasso(linhas(1, 60), 40);
    expect(topo).toEqual({ chave: `k${41 - LOTE}`, doFim: 60 - (40 - LOTE) });
    const comAntigas = linhas(-59, 61);
    expect(comAntigas[inicioDoDesenho(comAntigas, topo)]?.chave).toBe(`k${41 - LOTE}`);
  });

  it("holds the same distance from the end when its first row goes away", () => {
    const itens = linhas(1, 100).filter((l) => l.chave !== "k50");
    expect(inicioDoDesenho(itens, { chave: "k50", doFim: 51 })).toBe(99 - 51);
    // Never fewer than the first rows drawn.
    expect(inicioDoDesenho(itens, { chave: "k50", doFim: 3 })).toBe(99 - PRIMEIROS);
  });
});

describe("keeping unchanged records across rereads", () => {
  const msg = (id: number, campos: Registro = {}): Registro => ({ key: `k${id}`, id, content: `m${id}`, ...campos });

  it("reuses equal records, takes changed and new ones, and tells when nothing moved", () => {
    const antes = [msg(1), msg(2), msg(3)];
    const manter = mantenedor(antes);
    const iguais = manter([msg(1), msg(2), msg(3)]);
    expect(iguais.every((m, i) => m === antes[i])).toBe(true);
    expect(mesmaLista(antes, iguais)).toBe(true);

    const lida = manter([msg(2), msg(3, { reactions: [{ reaction: "👍", count: 1 }] }), msg(4)]);
    expect(lida[0]).toBe(antes[1]);
    expect(lida[1]).not.toBe(antes[2]);
    expect(lida[1]?.reactions).toHaveLength(1);
    expect(lida[2]?.id).toBe(4);
    expect(mesmaLista(antes, lida)).toBe(false);
  });

  it("never matches records without a key", () => {
    const semChave = { id: 1, content: "a" };
    expect(mantenedor([semChave])([{ id: 1, content: "a" }])[0]).not.toBe(semChave);
  });
});
