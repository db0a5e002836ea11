import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { criarLeitorDeConversas, type FonteDeConversas } from "../../../src/core/leitura/leitorDeConversas";
import type { Conversa } from "../../../src/registros/conversa";

/** A store read that answers after `ms` with what the store held when the read began. */
function loja(ms: number[]) {
  let versao = 0;
  let vez = 0;
  const todas = vi.fn(() => {
    const lida = versao;
    const espera = ms[vez++] ?? 10;
    return new Promise<Conversa[] | null>((r) => setTimeout(() => r([{ id: "a", unreadCount: lida }]), espera));
  });
  const fonte: FonteDeConversas = {
    todas,
    algumas: async () => [],
    versao: () => versao,
    mudadasDesde: () => null,
  };
  return { fonte, todas, mudar: () => (versao += 1) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the conversation list reader", () => {
  it.each([
    ["a change during the read", [100, 100]],
    ["a slow read followed by a quick one", [500, 5]],
  ])("after %s hands over the list the last change left", async (_caso, ms) => {
    const { fonte, todas, mudar } = loja(ms);
    const listas: Conversa[][] = [];
    const leitor = criarLeitorDeConversas(fonte, (l) => listas.push(l));
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(1);
    mudar();
    leitor.pedir();
    mudar();
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(2000);
    expect(todas).toHaveBeenCalledTimes(2);
    expect(listas.at(-1)?.[0]?.unreadCount).toBe(2);
  });

  it("reads again after a failed read when a change waited for it", async () => {
    let vez = 0;
    const { fonte } = loja([]);
    fonte.todas = vi.fn(async () => {
      vez += 1;
      await new Promise((r) => setTimeout(r, 10));
      if (vez === 1) throw "Banco ocupado";
      return [{ id: "a", unreadCount: vez }];
    });
    const listas: Conversa[][] = [];
    const leitor = criarLeitorDeConversas(fonte, (l) => listas.push(l));
    leitor.pedir();
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(100);
    expect(listas.at(-1)?.[0]?.unreadCount).toBe(2);
  });
});

describe("reading only the changed conversations", () => {
  const c = (id: string, lastActivityAt: string | null, campos: Partial<Conversa> = {}): Conversa => ({
    id,
    lastActivityAt,
    ...campos,
  });
  const inicial = [c("fixa", "2020", { isPinned: true }), c("a", "2026-03"), c("b", "2026-02"), c("c", null)];

  /** A reader over `inicial` whose changes name conversations; `algumas` answers from `novas`. */
  async function comecar(novas: Conversa[]) {
    let versao = 0;
    const nomeadas: (string[] | null)[] = [];
    const algumas = vi.fn(async (ids: string[]) => novas.filter((n) => ids.includes(n.id)));
    const fonte: FonteDeConversas = {
      todas: vi.fn(async () => inicial),
      algumas,
      versao: () => versao,
      mudadasDesde: (desde) => {
        const desdeEntao = nomeadas.slice(desde);
        if (desdeEntao.some((n) => n === null)) return null;
        return new Set(desdeEntao.flat() as string[]);
      },
    };
    const listas: Conversa[][] = [];
    const leitor = criarLeitorDeConversas(fonte, (l) => listas.push(l));
    leitor.pedir();
    await vi.advanceTimersByTimeAsync(1);
    const mudar = async (ids: string[] | null) => {
      nomeadas.push(ids);
      versao += 1;
      leitor.pedir();
      await vi.advanceTimersByTimeAsync(1);
    };
    const ordem = () => listas.at(-1)?.map((l) => l.id);
    return { fonte, algumas, mudar, ordem, listas };
  }

  it.each<[string, Conversa[], string[]]>([
    ["a new message moves the row below the pinned one", [c("b", "2026-04")], ["fixa", "b", "a", "c"]],
    ["a row pinned now joins the pinned ones", [c("c", null, { isPinned: true })], ["fixa", "c", "a", "b"]],
    ["an older activity keeps its place among the rest", [c("a", "2026-01")], ["fixa", "b", "a", "c"]],
    ["a conversation new to the list goes to its place", [c("d", "2026-02-15")], ["fixa", "a", "d", "b", "c"]],
    ["an entry the store no longer has leaves the list", [], ["fixa", "a", "c"]],
  ])("%s", async (_caso, novas, esperada) => {
    const { fonte, algumas, mudar, ordem } = await comecar(novas);
    await mudar([novas[0]?.id ?? "b"]);
    expect(fonte.todas).toHaveBeenCalledTimes(1);
    expect(algumas).toHaveBeenCalledTimes(1);
    expect(ordem()).toEqual(esperada);
  });

  it("reads the whole list when a change named no conversation", async () => {
    const { fonte, algumas, mudar } = await comecar([]);
    await mudar(["a"]);
    await mudar(null);
    expect(fonte.todas).toHaveBeenCalledTimes(2);
    expect(algumas).toHaveBeenCalledTimes(1);
  });

  it("after a failed read, the next one also reads what the failed one missed", async () => {
    const { algumas, mudar, ordem } = await comecar([c("a", "2026-05"), c("b", "2026-06")]);
    algumas.mockRejectedValueOnce("Banco ocupado");
    await mudar(["a"]);
    await mudar(["b"]);
    expect(algumas.mock.calls.at(-1)?.[0]?.sort()).toEqual(["a", "b"]);
    expect(ordem()).toEqual(["fixa", "b", "a", "c"]);
  });
});
