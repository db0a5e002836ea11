// The people search: a pause in typing before each request, nothing under two characters, and only the latest
// text's answer shown.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import {
  type BuscaDeUsuarios,
  criarBuscaDeUsuarios,
  PAUSA_DA_BUSCA_MS,
} from "../../../src/core/leitura/buscaDeUsuarios";

interface Pendente {
  q: string;
  responder: (usuarios: unknown[]) => void;
  falhar: () => void;
}

const servidor = vi.hoisted(() => ({ pendentes: [] as Pendente[] }));
vi.mock("../../../src/core/conexao/api", () => ({
  api: {
    buscarUsuarios: (q: string) =>
      new Promise((resolve, reject) => {
        servidor.pendentes.push({
          q,
          responder: (users) => resolve({ users }),
          falhar: () => reject(new Error("rede")),
        });
      }),
  },
}));

const pessoa = (id: string) => ({ id, name: id.toUpperCase(), username: id });
const pedidos = () => servidor.pendentes.map((p) => p.q);
const assentar = () => vi.advanceTimersByTimeAsync(0);

let busca: BuscaDeUsuarios;
const estado = () => busca.estado.get();
const ids = () => estado().resultados.map((u) => u.id);

beforeEach(() => {
  vi.useFakeTimers();
  servidor.pendentes = [];
  estadoCliente.set({ eu: { id: "eu" } });
  busca = criarBuscaDeUsuarios();
});
afterEach(() => {
  busca.encerrar();
  vi.useRealTimers();
});

describe("waiting for a pause", () => {
  it("asks once, with the trimmed text, 280 ms after the last keystroke", async () => {
    for (const texto of ["a", "an", "ana", " ana "]) {
      busca.digitar(texto);
      await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS - 1);
    }
    expect(pedidos()).toEqual([]);
    expect(estado()).toMatchObject({ consulta: "ana", buscando: true });
    await vi.advanceTimersByTimeAsync(1);
    expect(pedidos()).toEqual(["ana"]);
  });

  it.each([
    ["empty", ""],
    ["one letter", "a"],
    ["one letter between spaces", "  a  "],
    ["one emoji made of two UTF-16 units", "😀"],
  ])("never asks for a text too short to search (%s)", async (_caso, texto) => {
    busca.digitar(texto);
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS * 2);
    expect(pedidos()).toEqual([]);
    expect(estado()).toEqual({ consulta: texto.trim(), resultados: [], buscando: false });
  });
});

describe("the answers", () => {
  it("show the people found except the user", async () => {
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    servidor.pendentes[0]?.responder([pessoa("ana"), pessoa("eu"), { name: "sem id" }, pessoa("anabela")]);
    await assentar();
    expect(ids()).toEqual(["ana", "anabela"]);
    expect(estado().buscando).toBe(false);
  });

  it("drop an answer that arrives after the text changed, and keep the newer one", async () => {
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    busca.digitar("bru");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    const [velha, nova] = servidor.pendentes;
    nova?.responder([pessoa("bruno")]);
    await assentar();
    velha?.responder([pessoa("ana")]);
    await assentar();
    expect(ids()).toEqual(["bruno"]);
    expect(estado()).toMatchObject({ consulta: "bru", buscando: false });
  });

  it("keep searching while the latest text's answer is still on its way", async () => {
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    busca.digitar("ana");
    servidor.pendentes[0]?.responder([pessoa("ana")]);
    await assentar();
    expect(ids()).toEqual([]);
    expect(estado().buscando).toBe(true);
  });

  it("clearing the text while a search runs stops the spinner and drops the answer", async () => {
    busca.digitar("ana");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    busca.digitar("");
    expect(estado().buscando).toBe(false);
    servidor.pendentes[0]?.responder([pessoa("ana")]);
    await assentar();
    expect(estado()).toEqual({ consulta: "", resultados: [], buscando: false });
  });

  it("a failure empties the results and ends the search", async () => {
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    servidor.pendentes[0]?.responder([pessoa("ana")]);
    await assentar();
    busca.digitar("ana");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    servidor.pendentes[1]?.falhar();
    await assentar();
    expect(estado()).toEqual({ consulta: "ana", resultados: [], buscando: false });
  });

  it("after closing, nothing is asked and nothing late is shown", async () => {
    busca.digitar("an");
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    busca.digitar("ana");
    busca.encerrar();
    await vi.advanceTimersByTimeAsync(PAUSA_DA_BUSCA_MS);
    expect(pedidos()).toEqual(["an"]);
    servidor.pendentes[0]?.responder([pessoa("ana")]);
    await assentar();
    expect(ids()).toEqual([]);
  });
});
