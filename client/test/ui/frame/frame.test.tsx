import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente, estadoInicial, marcarMudanca, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import type { Conversa } from "../../../src/registros/conversa";
import { Frame } from "../../../src/ui/frame/Frame";

const host = vi.hoisted(() => ({
  conversas: vi.fn(async (): Promise<unknown> => []),
  conversasPorId: vi.fn(async (_ids: string[]): Promise<unknown> => []),
  usuarios: vi.fn(async (): Promise<unknown> => []),
}));
vi.mock("../../../src/host/comandos", () => host);
vi.mock("../../../src/host/servicos", () => ({ arrastarJanela: vi.fn(async () => null) }));
vi.mock("../../../src/core/conexao/api", () => ({ api: { pastas: async () => ({ enabled: false, folders: [] }) } }));

const c = (id: string, campos: Partial<Conversa> = {}): Conversa => ({ id, type: "DIRECT", title: id, ...campos });

/** Lets the store's answers and the effects they cause run. */
const assentar = () => act(async () => {});

async function mostrar(lista: Conversa[]) {
  host.conversas.mockImplementation(async () => lista);
  const vista = render(<Frame />);
  await assentar();
  return vista;
}

const aberta = () => estadoCliente.get().aberta;
const tecla = (key: string, campos: Partial<KeyboardEventInit> = {}, alvo: Element | Window = window) =>
  act(() => {
    fireEvent.keyDown(alvo, { key, ...campos });
  });

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "u_eu", name: "Ana Souza" } });
  host.conversas.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the rail badge", () => {
  it.each<[string, Conversa[], string | null]>([
    ["nothing unread: hidden", [c("a"), c("b", { markedUnread: true })], null],
    [
      "unread ones outside the archive and not muted: 1",
      [
        c("a", { unreadCount: 2 }),
        c("b", { unreadCount: 1, isArchived: true }),
        c("d", { unreadCount: 5, isMuted: true }),
      ],
      "1",
    ],
    ["150 unread conversations: 99+", Array.from({ length: 150 }, (_, i) => c(`c${i}`, { unreadCount: 1 })), "99+"],
  ])("with %s", async (_caso, lista, esperado) => {
    await mostrar(lista);
    const selo = document.querySelector('[data-teste="selo"]');
    expect(selo?.textContent ?? null).toBe(esperado);
  });
});

describe("the conversation list reads", () => {
  it("fold a burst of 200 changes into at most one read in flight and one waiting", async () => {
    let emVoo = 0;
    let maximo = 0;
    const respostas: (() => void)[] = [];
    host.conversas.mockImplementation(async () => {
      emVoo += 1;
      maximo = Math.max(maximo, emVoo);
      await new Promise<void>((r) => respostas.push(r));
      emVoo -= 1;
      return [
        c("a", {
          lastLocal: { conversationId: "c", type: "TEXT", content: `leitura ${host.conversas.mock.calls.length}` },
        }),
      ];
    });
    render(<Frame />);
    await assentar();
    expect(host.conversas).toHaveBeenCalledTimes(1);
    act(() => {
      for (let i = 0; i < 200; i++) marcarMudanca();
    });
    await assentar();
    expect(host.conversas).toHaveBeenCalledTimes(1);
    await act(async () => respostas.shift()?.());
    expect(host.conversas).toHaveBeenCalledTimes(2);
    await act(async () => respostas.shift()?.());
    expect(host.conversas).toHaveBeenCalledTimes(2);
    expect(maximo).toBe(1);
    // The waiting read saw the last change.
    expect(document.querySelector('[data-teste="previa"]')?.textContent).toBe("leitura 2");
  });

  it("read only the entries of the conversations a change named", async () => {
    await mostrar([c("a", { lastActivityAt: "2026-02" }), c("b", { lastActivityAt: "2026-01" })]);
    host.conversasPorId.mockImplementation(async () => [
      c("b", { lastActivityAt: "2026-03", lastLocal: { conversationId: "c", type: "TEXT", content: "chegou agora" } }),
    ]);
    act(() => marcarMudanca({ mensagens: ["b"] }));
    await assentar();
    expect(host.conversas).toHaveBeenCalledTimes(1);
    expect(host.conversasPorId).toHaveBeenCalledWith(["b"]);
    const linhas = [...document.querySelectorAll("[data-conversa]")].map((l) => l.getAttribute("data-conversa"));
    expect(linhas).toEqual(["b", "a"]);
    expect(document.querySelector('[data-conversa="b"] [data-teste="previa"]')?.textContent).toBe("chegou agora");
  });

  it("keep the list when a read fails", async () => {
    await mostrar([c("a")]);
    host.conversas.mockImplementation(async () => {
      throw "Banco fechado";
    });
    act(() => marcarMudanca());
    await assentar();
    expect(document.querySelector('[data-conversa="a"]')).not.toBeNull();
  });
});

describe("the keyboard shortcuts", () => {
  const lista = [c("a"), c("arq", { isArchived: true }), c("b"), c("z")];

  it("Alt+↓ and Alt+↑ walk the whole view in the store's order and stop at the ends", async () => {
    await mostrar(lista);
    await tecla("ArrowUp", { altKey: true });
    expect(aberta()).toBe("a");
    await tecla("ArrowUp", { altKey: true });
    expect(aberta()).toBe("a");
    await tecla("ArrowDown", { altKey: true });
    expect(aberta()).toBe("b");
    await tecla("ArrowDown", { altKey: true });
    await tecla("ArrowDown", { altKey: true });
    expect(aberta()).toBe("z");
  });

  it("walk the searched-out rows too, since they walk the view and not the filter", async () => {
    await mostrar(lista);
    fireEvent.change(screen.getByPlaceholderText("Buscar conversa"), { target: { value: "z" } });
    await tecla("ArrowDown", { altKey: true });
    expect(aberta()).toBe("a");
  });

  it("Escape closes the conversation, but not when typed in a text field", async () => {
    await mostrar(lista);
    act(() => estadoCliente.set({ aberta: "b" }));
    const busca = screen.getByPlaceholderText("Buscar conversa");
    await tecla("Escape", {}, busca);
    expect(aberta()).toBe("b");
    await tecla("Escape");
    expect(aberta()).toBeNull();
  });

  it("Escape takes one layer at a time: the info panel, then the typed search, then the conversation", async () => {
    await mostrar(lista);
    act(() => estadoCliente.set({ aberta: "b" }));
    const busca = screen.getByPlaceholderText("Buscar conversa") as HTMLInputElement;
    fireEvent.change(busca, { target: { value: "z" } });
    await tecla("I", { ctrlKey: true });
    expect(document.querySelector(".frame-painel")).not.toBeNull();
    // Typed in the search, the key is the search's own: the panel over it lets it through.
    await tecla("Escape", {}, busca);
    expect([busca.value, aberta()]).toEqual(["", "b"]);
    expect(document.querySelector(".frame-painel")).not.toBeNull();
    fireEvent.change(busca, { target: { value: "z" } });
    await tecla("Escape");
    expect(document.querySelector(".frame-painel")).toBeNull();
    expect([busca.value, aberta()]).toEqual(["z", "b"]);
    await tecla("Escape");
    expect([busca.value, aberta()]).toEqual(["", "b"]);
    await tecla("Escape");
    expect(aberta()).toBeNull();
  });

  it("Ctrl+K focuses the search field and selects its text, suppressing the key's default", async () => {
    await mostrar(lista);
    const busca = screen.getByPlaceholderText("Buscar conversa") as HTMLInputElement;
    fireEvent.change(busca, { target: { value: "bru" } });
    const evento = new KeyboardEvent("keydown", { key: "K", ctrlKey: true, cancelable: true });
    act(() => {
      window.dispatchEvent(evento);
    });
    expect(document.activeElement).toBe(busca);
    expect([busca.selectionStart, busca.selectionEnd]).toEqual([0, 3]);
    expect(evento.defaultPrevented).toBe(true);
  });

  it("the archived view follows an open archived conversation, and Alt+↓ then walks the archive", async () => {
    await mostrar(lista);
    act(() => estadoCliente.set({ aberta: "arq" }));
    await assentar();
    expect(screen.getByRole("heading", { name: "Arquivadas" })).toBeTruthy();
    await tecla("ArrowDown", { altKey: true });
    expect(aberta()).toBe("arq");
  });
});

describe("a render error", () => {
  it("in one row leaves the other rows and the frame working", async () => {
    // A malformed record from the server: a title that is no text.
    await mostrar([c("a"), c("quebrada", { title: { nome: "?" } as unknown as string }), c("b")]);
    expect(document.querySelector('[data-conversa="a"] [data-teste="titulo"]')?.textContent).toBe("a");
    expect(document.querySelector('[data-conversa="b"] [data-teste="titulo"]')?.textContent).toBe("b");
    expect(document.querySelector('[data-conversa="quebrada"] [data-teste="titulo"]')).toBeNull();
    fireEvent.click(document.querySelector('[data-conversa="b"]') as Element);
    expect(aberta()).toBe("b");
  });

  it("in one screen leaves the others on screen", async () => {
    // A user record whose name is no text breaks the rail's avatar.
    estadoCliente.set({ eu: { id: "u_eu", name: 42 as unknown as string } });
    await mostrar([c("a")]);
    expect(screen.queryByTitle("Arquivadas")).toBeNull();
    expect(document.querySelector('[data-teste="frame"]')).not.toBeNull();
    expect(document.querySelector('[data-conversa="a"]')).not.toBeNull();
    expect(screen.getByPlaceholderText("Buscar conversa")).toBeTruthy();
  });
});
