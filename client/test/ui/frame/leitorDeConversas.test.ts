import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { criarLeitorDeConversas } from "../../../src/ui/frame/leitorDeConversas";
import type { Conversa } from "../../../src/ui/lista/conversa";

/** A store read that answers after `ms` with what the store held when the read began. */
function loja(ms: number[]) {
  let versao = 0;
  let vez = 0;
  const ler = vi.fn(() => {
    const lida = versao;
    const espera = ms[vez++] ?? 10;
    return new Promise<unknown>((r) => setTimeout(() => r([{ id: "a", unreadCount: lida }]), espera));
  });
  return { ler, mudar: () => (versao += 1) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the conversation list reader", () => {
  it.each([
    ["a change during the read", [100, 100]],
    ["a slow read followed by a quick one", [500, 5]],
  ])("after %s hands over the list the last change left", async (_caso, ms) => {
    const { ler, mudar } = loja(ms);
    const listas: Conversa[][] = [];
    const leitor = criarLeitorDeConversas(ler, (l) => listas.push(l));
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(1);
    mudar();
    leitor.pedir();
    mudar();
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(2000);
    expect(ler).toHaveBeenCalledTimes(2);
    expect(listas.at(-1)?.[0]?.unreadCount).toBe(2);
  });

  it("reads again after a failed read when a change waited for it", async () => {
    let vez = 0;
    const ler = vi.fn(async () => {
      vez += 1;
      await new Promise((r) => setTimeout(r, 10));
      if (vez === 1) throw "Banco ocupado";
      return [{ id: "a", unreadCount: vez }];
    });
    const listas: Conversa[][] = [];
    const leitor = criarLeitorDeConversas(ler, (l) => listas.push(l));
    leitor.pedir();
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(100);
    expect(listas.at(-1)?.[0]?.unreadCount).toBe(2);
  });
});
