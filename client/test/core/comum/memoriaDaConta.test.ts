// Signing out of one account and into another: nothing the core held for the first (timers, caches, answers still
// on their way) may act on the second.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente, marcarMudanca } from "../../../src/core/comum/estado";
import { esquecerConta } from "../../../src/core/comum/memoriaDaConta";
import { enviarTexto } from "../../../src/core/envio/caixaDeSaida";
import { digitei } from "../../../src/core/envio/digitando";
import { assinarPresenca } from "../../../src/core/envio/presenca";
import { acompanharConversas, listaDeConversas } from "../../../src/core/leitura/listaDeConversas";
import { marcarEntregue } from "../../../src/core/leitura/recibos";
import { agendarSincronizacao } from "../../../src/core/leitura/sincronizacao";
import { carregarFigurinhas, figurinhas } from "../../../src/core/preferencias/figurinhas";
import { host } from "../hostFalso";
import { caminho, entrar, instalarRest, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

const tempoReal = vi.hoisted(() => ({
  pedirTempoReal: vi.fn<(evento: string, dados?: unknown) => Promise<unknown>>(),
  emitirTempoReal: vi.fn(),
  tempoRealConectado: () => false,
}));
vi.mock("../../../src/core/conexao/tempoReal", () => tempoReal);

/** A promise the test settles when it wants: the answer of the first account arriving late. */
function adiada<T>() {
  let resolver: (valor: T) => void = () => {};
  const promessa = new Promise<T>((r) => {
    resolver = r;
  });
  return { promessa, resolver };
}

beforeEach(async () => {
  vi.useFakeTimers();
  host.zerar();
  instalarRest();
  await entrar();
});

afterEach(() => {
  esquecerConta();
  vi.useRealTimers();
});

describe("signing out of one account and into another", () => {
  it("leaves no timer, cache or late answer of the first acting on the second", async () => {
    // The first account, busy: a message waiting to be retried, a receipt and a typing notice gathering, a sync
    // scheduled, the presence and sticker answers on their way, the conversation list shown.
    estadoCliente.set({ eu: { id: "ana" }, presenca: {} });
    host.conversas.set("c1", { id: "c1", type: "DIRECT", peerId: "bruno", title: "Bruno" });
    const presencaDaAna = adiada<unknown>();
    tempoReal.pedirTempoReal.mockImplementation(() => presencaDaAna.promessa);
    const figurinhasDaAna = adiada<{ status: number; body: unknown }>();
    rest.responder = (p) => (caminho(p) === "/v1/stickers" ? figurinhasDaAna.promessa : { status: 503 });
    const pararLista = acompanharConversas();
    await vi.waitFor(() => expect(listaDeConversas.get().conversas).toHaveLength(1));
    await enviarTexto("c1", "oi");
    await vi.waitFor(() => expect(rest.pedidos.some((p) => p.method === "POST")).toBe(true));
    marcarEntregue("c1", 7);
    digitei("c1", "digitando algo");
    agendarSincronizacao(1000);
    const presenca = assinarPresenca();
    const pacotes = carregarFigurinhas();
    await vi.advanceTimersByTimeAsync(0);

    const lidasDaLista = host.chamadasDe("conversas").length;
    esquecerConta();
    // Nothing reads the first account's list once it is forgotten: its store is about to be deleted.
    expect(host.chamadasDe("conversas")).toHaveLength(lidasDaLista);
    // The second account, with a store of its own.
    host.zerar();
    host.conversas.set("c9", { id: "c9", type: "GROUP", title: "Da Carla" });
    estadoCliente.set({ eu: { id: "carla" }, presenca: {} });
    rest.pedidos = [];
    tempoReal.emitirTempoReal.mockClear();
    tempoReal.pedirTempoReal.mockClear();

    presencaDaAna.resolver({ presence: [{ userId: "bruno", online: true }] });
    figurinhasDaAna.resolver({
      status: 200,
      body: { packs: [{ id: "p1", name: "Da Ana", stickers: [{ id: "s1" }] }] },
    });
    await Promise.all([presenca, pacotes]);
    await vi.advanceTimersByTimeAsync(60_000);

    expect(rest.pedidos.map((p) => `${p.method} ${caminho(p)}`)).toEqual([]);
    expect(tempoReal.emitirTempoReal).not.toHaveBeenCalled();
    expect(tempoReal.pedirTempoReal).not.toHaveBeenCalled();
    expect(host.chamadasDe("pendentes")).toEqual([]);
    expect(estadoCliente.get().presenca).toEqual({});
    expect(figurinhas.get().pacotes.some((p) => p.id === "p1")).toBe(false);
    expect(listaDeConversas.get()).toEqual({ conversas: [], carregada: false });
    // The list the frame still shows is the second account's, read anew.
    marcarMudanca();
    await vi.waitFor(() => expect(listaDeConversas.get().conversas.map((c) => c.id)).toEqual(["c9"]));
    pararLista();
  });
});
