import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  comecouADigitar,
  constantes,
  conversasMudadasDesde,
  emojis,
  estadoCliente,
  estadoInicial,
  gravarPresenca,
  iniciarVarreduraDeDigitando,
  marcarMudanca,
  meuId,
  pararVarreduraDeDigitando,
  parouDeDigitar,
  reacoesRapidas,
  useEstado,
} from "../../../src/core/comum/estado";

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set(estadoInicial());
});

describe("estadoCliente", () => {
  it("merges fields and operations, keeping fields not named", () => {
    estadoCliente.set({ aberta: "c1" });
    estadoCliente.set((e) => ({ versaoPastas: e.versaoPastas + 1 }));
    estadoCliente.set((e) => ({ versaoPastas: e.versaoPastas + 1 }));
    expect(estadoCliente.get()).toMatchObject({ aberta: "c1", versaoPastas: 2, fase: "iniciando" });
  });

  it("keeps the state object when nothing changes by identity", () => {
    const antes = estadoCliente.get();
    estadoCliente.set({ aberta: null, digitando: antes.digitando });
    estadoCliente.set(() => ({}));
    expect(estadoCliente.get()).toBe(antes);
  });

  it("tells a subscriber only about changes of its selection", () => {
    const ouvinte = vi.fn();
    const parar = estadoCliente.subscribe((e) => e.versaoMensagens, ouvinte);
    marcarMudanca({ conversas: true });
    expect(ouvinte).not.toHaveBeenCalled();
    const antes = estadoCliente.get().versaoMensagens;
    marcarMudanca({ mensagens: ["c1"] });
    expect(ouvinte).toHaveBeenCalledTimes(1);
    expect(ouvinte).toHaveBeenCalledWith({ c1: 1 }, antes);
    parar();
    marcarMudanca({ mensagens: ["c1"] });
    expect(ouvinte).toHaveBeenCalledTimes(1);
  });

  it("gives meuId the signed-in user's id or the empty text", () => {
    expect(meuId()).toBe("");
    estadoCliente.set({ eu: { id: "u1", name: "Ana" } });
    expect(meuId()).toBe("u1");
  });
});

describe("marcarMudanca", () => {
  it.each([
    [undefined, 1, {}],
    [{}, 1, {}],
    [{ conversas: true }, 1, {}],
    [{ conversas: false, mensagens: ["a", "b"] }, 0, { a: 2, b: 1 }],
    [{ mensagens: ["b"] }, 1, { a: 1, b: 1 }],
    [{ conversas: false, mensagens: ["a", "b", "a"] }, 0, { a: 2, b: 1 }],
  ])("with %j moves the list by %i and messages to %j", (args, conversas, mensagens) => {
    estadoCliente.set({ versaoMensagens: { a: 1 } });
    const outros = estadoCliente.get().presenca;
    const ouvinte = vi.fn();
    const parar = estadoCliente.subscribe(ouvinte);
    marcarMudanca(args);
    parar();
    expect(ouvinte).toHaveBeenCalledTimes(1);
    expect(estadoCliente.get().versaoConversas).toBe(conversas);
    expect(estadoCliente.get().versaoMensagens).toEqual({ a: 1, ...mensagens });
    expect(estadoCliente.get().presenca).toBe(outros);
  });

  type Mudanca = Parameters<typeof marcarMudanca>[0];
  it.each<[string, Mudanca[], string[] | null]>([
    ["nothing since", [], []],
    ["named lists and messages", [{ conversas: ["a"] }, { mensagens: ["b", "a"] }], ["a", "b"]],
    [
      "message changes that leave the list alone",
      [{ conversas: false, mensagens: ["x"] }, { conversas: ["a"] }],
      ["a"],
    ],
    ["a change naming no conversation", [{ conversas: ["a"] }, {}], null],
    ["a change that names an empty list", [{ conversas: [] }], []],
    ["more changes than are remembered", Array.from({ length: 600 }, () => ({ conversas: ["a"] })), null],
  ])("tells which list entries changed after a version: %s", (_caso, mudancas, esperado) => {
    marcarMudanca();
    const desde = estadoCliente.get().versaoConversas;
    for (const mudanca of mudancas) marcarMudanca(mudanca);
    const mudadas = conversasMudadasDesde(desde);
    expect(mudadas === null ? null : [...mudadas].sort()).toEqual(esperado);
  });

  it("reads the whole list again when the counter was set from outside", () => {
    marcarMudanca({ conversas: ["a"] });
    estadoCliente.set({ versaoConversas: 40 });
    expect(conversasMudadasDesde(39)).toBeNull();
    marcarMudanca({ conversas: ["b"] });
    expect(conversasMudadasDesde(40)).toEqual(new Set(["b"]));
    expect(conversasMudadasDesde(39)).toBeNull();
  });

  it("replaces the counter map instead of editing it", () => {
    const antes = estadoCliente.get().versaoMensagens;
    marcarMudanca({ conversas: false, mensagens: ["c1"] });
    expect(estadoCliente.get().versaoMensagens).not.toBe(antes);
    expect(antes).toEqual({});
  });

  it("never reads counters inherited through the prototype", () => {
    marcarMudanca({ mensagens: ["__proto__", "constructor"] });
    expect(Object.hasOwn(estadoCliente.get().versaoMensagens, "__proto__")).toBe(true);
    expect(estadoCliente.get().versaoMensagens.constructor).toBe(1);
  });
});

describe("typing", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-18T12:00:00Z"));
    iniciarVarreduraDeDigitando();
  });
  afterEach(() => {
    pararVarreduraDeDigitando();
    vi.useRealTimers();
  });

  const quem = () => estadoCliente.get().digitando.c1;

  it("drops an entry between 5 and 6 seconds after it was set", () => {
    comecouADigitar("c1", "u2", "Bia");
    expect(quem()).toEqual({ u2: { nome: "Bia", ate: Date.now() + 5000 } });
    vi.advanceTimersByTime(4999);
    expect(quem()?.u2).toBeDefined();
    vi.advanceTimersByTime(1001);
    expect(quem()).toEqual({});
  });

  it("keeps an entry renewed before it expired", () => {
    comecouADigitar("c1", "u2", "Bia");
    vi.advanceTimersByTime(4000);
    comecouADigitar("c1", "u2", "Bia");
    vi.advanceTimersByTime(4999);
    expect(quem()?.u2).toBeDefined();
    vi.advanceTimersByTime(1001);
    expect(quem()?.u2).toBeUndefined();
  });

  it("replaces only the maps of conversations where someone stopped", () => {
    comecouADigitar("c1", "u2", "Bia");
    vi.advanceTimersByTime(2000);
    comecouADigitar("c2", "u3", "Caio");
    const c2 = estadoCliente.get().digitando.c2;
    vi.advanceTimersByTime(3000);
    expect(quem()).toEqual({});
    expect(estadoCliente.get().digitando.c2).toBe(c2);
  });

  it("leaves the state alone when the sweep finds nothing expired", () => {
    comecouADigitar("c1", "u2", "Bia");
    const antes = estadoCliente.get();
    vi.advanceTimersByTime(3000);
    expect(estadoCliente.get()).toBe(antes);
  });

  it("removes only the entry that stopped and ignores an absent one", () => {
    comecouADigitar("c1", "u2", "Bia");
    comecouADigitar("c1", "u3", "Caio");
    parouDeDigitar("c1", "u2");
    expect(Object.keys(quem() ?? {})).toEqual(["u3"]);
    const antes = estadoCliente.get();
    parouDeDigitar("c1", "u2");
    parouDeDigitar("c9", "u2");
    parouDeDigitar("c1", "toString");
    expect(estadoCliente.get()).toBe(antes);
  });
});

describe("gravarPresenca", () => {
  it("keeps the later record of a user, whole", () => {
    gravarPresenca([{ userId: "u2", online: true, lastSeenAt: "a" }]);
    gravarPresenca([
      { userId: "u2", online: false, lastSeenAt: "b", extra: 1 },
      { userId: "u3", online: true },
    ]);
    expect(estadoCliente.get().presenca).toEqual({
      u2: { userId: "u2", online: false, lastSeenAt: "b", extra: 1 },
      u3: { userId: "u3", online: true },
    });
  });
});

let desenhos = 0;
function Versao() {
  desenhos++;
  return <span>{useEstado((e) => e.versaoConversas)}</span>;
}

describe("useEstado", () => {
  it("redraws when its selection changes and not otherwise", () => {
    const { container } = render(<Versao />);
    expect(container.textContent).toBe("0");
    act(() => marcarMudanca());
    expect(container.textContent).toBe("1");
    const depois = desenhos;
    act(() => estadoCliente.set({ aberta: "c1" }));
    expect(desenhos).toBe(depois);
  });
});

describe("constants and emoji lists", () => {
  it("has no time limit for editing", () => {
    expect(constantes.edicaoMs).toBe(Number.POSITIVE_INFINITY);
  });

  it("puts the presentation selector exactly after the five bases that take it", () => {
    expect(emojis).toHaveLength(64);
    expect(new Set(emojis).size).toBe(64);
    expect(emojis.filter((e) => e.includes("\u{FE0F}"))).toEqual([
      "\u{270C}\u{FE0F}",
      "\u{2764}\u{FE0F}",
      "\u{2708}\u{FE0F}",
      "\u{1F3D6}\u{FE0F}",
      "\u{1F327}\u{FE0F}",
    ]);
    expect(emojis.slice(0, 3)).toEqual(["\u{1F600}", "\u{1F602}", "\u{1F979}"]);
    expect(emojis[63]).toBe("\u{1F4CD}");
    expect(reacoesRapidas).toEqual(["👍", "\u{2764}\u{FE0F}", "😂", "😮", "😢", "🎓", "🙏", "🔥"]);
  });
});
