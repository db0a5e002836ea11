// @vitest-environment node
// The presence subscription against the in-memory host's conversations and a real Socket.IO server.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import { conectarTempoReal, fecharTempoReal, tempoRealConectado } from "../../../src/core/conexao/tempoReal";
import { assinarPresenca } from "../../../src/core/envio/presenca";
import { host } from "../hostFalso";
import { entrar, instalarRest } from "../restFalso";
import { iniciarServidor, type ServidorDeTeste } from "../servidorTempoReal";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

let servidor: ServidorDeTeste;

const direta = (n: number, extra: Record<string, unknown> = {}) => ({
  id: `d${n}`,
  type: "DIRECT",
  peerId: `u${n}`,
  ...extra,
});
const assinados = () =>
  servidor.recebidos
    .filter((r) => r.evento === "presence:subscribe")
    .map((r) => (r.dados as { userIds: string[] }).userIds);

beforeAll(async () => {
  servidor = await iniciarServidor();
});

afterAll(async () => {
  await servidor.fechar();
});

beforeEach(async () => {
  host.zerar();
  instalarRest(servidor.origem);
  await entrar("t1");
  estadoCliente.set({ eu: { id: "eu" }, presenca: {} });
  servidor.recebidos.length = 0;
  servidor.responder = (evento, dados) =>
    evento === "presence:subscribe"
      ? { presence: (dados as { userIds: string[] }).userIds.map((userId) => ({ userId, online: userId === "u1" })) }
      : { ok: true };
  conectarTempoReal();
  await vi.waitFor(() => expect(tempoRealConectado()).toBe(true));
});

afterEach(() => {
  fecharTempoReal();
});

describe("presence subscription", () => {
  it("takes the first 200 distinct people of the direct conversations still joined, and stores their presence", async () => {
    const lista: Record<string, unknown>[] = [
      direta(0, { leftAt: "2026-01-01T00:00:00Z" }),
      { id: "g1", type: "GROUP", peerId: "u999" },
      direta(1),
      { ...direta(1), id: "d1b" },
      direta(2, { peerId: null }),
    ];
    for (let n = 3; n < 253; n++) lista.push(direta(n));
    for (const c of lista) host.conversas.set(c.id as string, c);
    await assinarPresenca();
    const [ids] = assinados();
    expect(ids).toHaveLength(200);
    expect(ids?.slice(0, 3)).toEqual(["u1", "u3", "u4"]);
    expect(ids?.at(-1)).toBe("u201");
    expect(estadoCliente.get().presenca.u1).toEqual({ userId: "u1", online: true });
    expect(Object.keys(estadoCliente.get().presenca)).toHaveLength(200);
  });

  it.each<[string, () => void]>([
    ["without direct conversations it asks nothing", () => host.conversas.set("g1", { id: "g1", type: "GROUP" })],
    [
      "a store that does not answer counts as none",
      () => host.recusas.set("conversas", "Banco local ainda não foi aberto"),
    ],
  ])("%s", async (_nome, preparar) => {
    preparar();
    await assinarPresenca();
    expect(assinados()).toEqual([]);
  });

  it("leaves the map as it was when the subscription is refused", async () => {
    host.conversas.set("d1", direta(1));
    estadoCliente.set({ presenca: { u1: { userId: "u1", online: false } } });
    servidor.responder = () => ({ error: { code: "VALIDATION_ERROR" } });
    await assinarPresenca();
    expect(assinados()).toEqual([["u1"]]);
    expect(estadoCliente.get().presenca).toEqual({ u1: { userId: "u1", online: false } });
  });
});
