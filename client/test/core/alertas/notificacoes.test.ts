import { beforeEach, describe, expect, it, vi } from "vitest";
import { atualizarSelo, zerarSelo } from "../../../src/core/alertas/notificacoes";
import { host } from "../hostFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

function naoLidas(total: number): void {
  host.conversas.set("c1", { id: "c1", unreadCount: total });
}

describe("the unread badge", () => {
  beforeEach(async () => {
    host.zerar();
    await zerarSelo();
    host.selos = [];
  });

  it("sends the total only when it changed", async () => {
    naoLidas(3);
    await atualizarSelo();
    await atualizarSelo();
    naoLidas(4);
    await atualizarSelo();
    expect(host.selos).toEqual([3, 4]);
  });

  it("counts a failing read as 0 and survives a failing send", async () => {
    naoLidas(2);
    host.recusas.set("selo", "sem bandeja");
    await atualizarSelo();
    expect(host.selos).toEqual([]);
    host.recusas.clear();
    host.recusas.set("total_nao_lidas", "Nenhuma conta aberta");
    await atualizarSelo();
    expect(host.selos).toEqual([0]);
    host.recusas.clear();
    await atualizarSelo();
    expect(host.selos).toEqual([0, 2]);
  });

  it("answers a burst of updates with at most two reads, ending on the last total", async () => {
    naoLidas(1);
    const chamadas = Array.from({ length: 200 }, (_, i) => {
      naoLidas(i + 1);
      return atualizarSelo();
    });
    await Promise.all(chamadas);
    expect(host.chamadasDe("total_nao_lidas").length).toBeLessThanOrEqual(2);
    expect(host.selos.at(-1)).toBe(200);
  });

  it("sends the newer total whatever moment of a running update it is asked in", async () => {
    // Each round asks at a later point of the first update, down to the instant it has just finished.
    for (let passos = 0; passos < 40; passos++) {
      await zerarSelo();
      naoLidas(1);
      const primeira = atualizarSelo();
      for (let i = 0; i < passos; i++) await Promise.resolve();
      naoLidas(2);
      await Promise.all([primeira, atualizarSelo()]);
      expect(host.selos.at(-1), `asked after ${passos} steps`).toBe(2);
    }
  });

  it("after sign-out sends the same total again for the next account", async () => {
    naoLidas(5);
    await atualizarSelo();
    await zerarSelo();
    await atualizarSelo();
    expect(host.selos).toEqual([5, 0, 5]);
  });

  it("never sends a total read before the sign-out once the badge was zeroed", async () => {
    naoLidas(7);
    let soltar = () => {};
    host.esperas.set("total_nao_lidas", new Promise((r) => (soltar = r)));
    const antes = atualizarSelo();
    await zerarSelo();
    host.esperas.clear();
    soltar();
    await antes;
    expect(host.selos).toEqual([0]);
  });
});
