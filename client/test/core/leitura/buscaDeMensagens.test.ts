// The message search: one question out at a time, the latest text's answer only, nothing under three characters,
// and older pages on request until the index runs out.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { criarBuscaDeMensagens } from "../../../src/core/leitura/buscaDeMensagens";

interface Pendente {
  termo: string;
  filtro: { conversa?: string; antesDe?: number; limite?: number };
  responder: (ids: number[]) => void;
  falhar: () => void;
}

const host = vi.hoisted(() => ({ pendentes: [] as Pendente[] }));
vi.mock("../../../src/host/comandos", () => ({
  buscarMensagens: (termo: string, filtro: Pendente["filtro"]) =>
    new Promise((resolve, reject) => {
      host.pendentes.push({
        termo,
        filtro,
        responder: (ids) => resolve(ids.map((id) => ({ key: `p:${id}`, id, content: termo }))),
        falhar: () => reject("falhou"),
      });
    }),
}));

const assentar = () => new Promise((r) => setTimeout(r, 0));
const responder = async (ids: number[]) => {
  host.pendentes.shift()?.responder(ids);
  await assentar();
};
const intervalo = (de: number, ate: number) => Array.from({ length: de - ate + 1 }, (_, i) => de - i);

beforeEach(() => {
  host.pendentes = [];
});

describe("the message search", () => {
  it("asks once at a time and shows only the latest text's hits", async () => {
    const busca = criarBuscaDeMensagens();
    for (const texto of ["p", "pi", "piz", "pizz", "pizza"]) busca.digitar(texto);
    expect(host.pendentes.map((p) => p.termo)).toEqual(["piz"]);
    expect(busca.estado.get()).toMatchObject({ termo: "pizza", buscando: true, hits: [] });
    await responder([9]);
    // The outdated answer is dropped and the latest text asked at once.
    expect(busca.estado.get().hits).toEqual([]);
    expect(host.pendentes.map((p) => p.termo)).toEqual(["pizza"]);
    await responder([7, 3]);
    expect(busca.estado.get()).toMatchObject({ termo: "pizza", buscando: false, fim: true });
    expect(busca.estado.get().hits.map((m) => m.id)).toEqual([7, 3]);
  });

  it.each([
    ["two characters", "ab"],
    ["three spaces", "   "],
    ["two emoji", "😀😀"],
  ])("asks nothing for %s", (_caso, texto) => {
    const busca = criarBuscaDeMensagens();
    busca.digitar(texto);
    expect(host.pendentes).toEqual([]);
    expect(busca.estado.get()).toMatchObject({ hits: [], buscando: false });
  });

  it("pages back from the oldest hit, a page at a time, until a short page", async () => {
    const busca = criarBuscaDeMensagens("c1", 3);
    busca.digitar("casa");
    expect(host.pendentes[0]?.filtro).toEqual({ limite: 3, conversa: "c1" });
    await responder([9, 8, 7]);
    busca.mais();
    busca.mais();
    expect(host.pendentes.map((p) => p.filtro.antesDe)).toEqual([7]);
    await responder([5, 4, 2]);
    busca.mais();
    await responder([1]);
    expect(busca.estado.get().hits.map((m) => m.id)).toEqual([9, 8, 7, 5, 4, 2, 1]);
    expect(busca.estado.get().fim).toBe(true);
    busca.mais();
    expect(host.pendentes).toEqual([]);
  });

  it("keeps what it found when a later page fails, and ends there", async () => {
    const busca = criarBuscaDeMensagens(undefined, 50);
    busca.digitar("casa");
    await responder(intervalo(100, 51));
    busca.mais();
    host.pendentes.shift()?.falhar();
    await assentar();
    expect(busca.estado.get()).toMatchObject({ buscando: false, fim: true });
    expect(busca.estado.get().hits).toHaveLength(50);
  });

  it("drops a page asked for an older text", async () => {
    const busca = criarBuscaDeMensagens(undefined, 2);
    busca.digitar("casa");
    await responder([9, 8]);
    busca.mais();
    busca.digitar("carro");
    await responder([7, 6]);
    expect(host.pendentes.map((p) => p.termo)).toEqual(["carro"]);
    await responder([5]);
    expect(busca.estado.get().hits.map((m) => m.id)).toEqual([5]);
  });
});
