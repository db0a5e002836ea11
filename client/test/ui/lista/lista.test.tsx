import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  comecouADigitar,
  estadoCliente,
  estadoInicial,
  pararVarreduraDeDigitando,
} from "../../../src/core/comum/estado";
import type { Conversa } from "../../../src/registros/conversa";
import { Lista } from "../../../src/ui/lista/Lista";

const servidor = vi.hoisted(() => ({
  pastas: vi.fn(async (): Promise<unknown> => ({ enabled: false, folders: [] })),
}));
vi.mock("../../../src/core/conexao/api", () => ({ api: { pastas: servidor.pastas } }));
vi.mock("../../../src/host/comandos", () => ({ usuarios: async () => [] }));

const c = (id: string, campos: Partial<Conversa> = {}): Conversa => ({ id, type: "DIRECT", title: id, ...campos });
const texto = (conteudo: string, campos: object = {}) => ({
  conversationId: "c",
  type: "TEXT",
  content: conteudo,
  ...campos,
});

function mostrar(conversas: Conversa[], arquivadas = false) {
  const aoAlternarArquivadas = vi.fn();
  const vista = render(
    <Lista
      conversas={conversas}
      carregada
      arquivadas={arquivadas}
      aoAlternarArquivadas={aoAlternarArquivadas}
      campoDeBusca={createRef()}
    />,
  );
  return { ...vista, aoAlternarArquivadas };
}

const assentar = () => act(async () => {});
const linha = (id: string) => document.querySelector(`[data-conversa="${id}"]`) as HTMLElement | null;
const previa = (id: string) => linha(id)?.querySelector('[data-teste="previa"]')?.textContent;
const ids = () => Array.from(document.querySelectorAll("[data-conversa]"), (e) => e.getAttribute("data-conversa"));
const buscar = (valor: string) =>
  fireEvent.change(screen.getByPlaceholderText("Buscar conversa"), { target: { value: valor } });

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "u_eu", name: "Ana" } });
  servidor.pastas.mockImplementation(async () => ({ enabled: false, folders: [] }));
});
afterEach(cleanup);

describe("a row", () => {
  it("shows the draft first, except in the open conversation, which shows its last message", async () => {
    const comRascunho = { lastLocal: texto("Até amanhã"), draft: { text: "  manda\n\n o  arquivo " } };
    mostrar([c("a", comRascunho), c("b", comRascunho)]);
    act(() => estadoCliente.set({ aberta: "b" }));
    expect(previa("a")).toBe("Rascunho: manda o arquivo");
    expect(previa("b")).toBe("Até amanhã");
  });

  it("shows who is typing: the first name of the first person in a group, just the verb in a direct one", () => {
    mostrar([c("grupo", { type: "GROUP", lastLocal: texto("oi") }), c("direta", { lastLocal: texto("oi") })]);
    act(() => {
      comecouADigitar("grupo", "u_b", "Bruno Lima");
      comecouADigitar("grupo", "u_c", "Carla Dias");
      comecouADigitar("direta", "u_b", "Bruno Lima");
    });
    expect(previa("grupo")).toBe("Bruno está digitando…");
    expect(previa("direta")).toBe("digitando…");
  });

  it.each<[string, Partial<Conversa>, string]>([
    [
      "a conversation left with no message",
      { leftAt: "2026-12-01T10:00:00Z", lastLocal: null },
      "Você não participa mais",
    ],
    [
      "a group message of someone else",
      { type: "GROUP", lastLocal: texto("bom dia", { senderId: "u_b", senderName: "Bruno Lima" }) },
      "Bruno: bom dia",
    ],
    ["an own message", { type: "GROUP", lastLocal: texto("feito", { senderId: "u_eu", id: 7 }) }, "Você: feito"],
  ])("reads well for %s", (_caso, campos, esperado) => {
    mostrar([c("a", campos)]);
    expect(previa("a")).toBe(esperado);
  });

  it.each<[string, object, string]>([
    ["read", { id: 7 }, "marca-lida"],
    ["failed", { localStatus: "FAILED" }, "marca-falhou"],
  ])("marks an own %s message", (_caso, campos, classe) => {
    mostrar([c("a", { readUpToId: 7, lastLocal: texto("feito", { senderId: "u_eu", ...campos }) })]);
    expect(linha("a")?.querySelector(`.marca-entrega.${classe}`)).not.toBeNull();
  });

  it.each<[string, Partial<Conversa>, string | null, boolean]>([
    ["100 unread", { unreadCount: 100 }, "99+", false],
    ["7 unread", { unreadCount: 7, markedUnread: true }, "7", false],
    ["marked unread with none", { markedUnread: true }, null, true],
    ["read", {}, null, false],
  ])("counts %s", (_caso, campos, contador, ponto) => {
    mostrar([c("a", campos)]);
    expect(linha("a")?.querySelector('[data-teste="nao-lidas"]')?.textContent ?? null).toBe(contador);
    expect(linha("a")?.querySelector('[title="Marcada como não lida"]') !== null).toBe(ponto);
    expect(linha("a")?.classList.contains("nao-lida")).toBe(contador !== null || ponto);
  });

  it("opens its conversation when clicked, and is then marked active", () => {
    mostrar([c("a"), c("b")]);
    fireEvent.click(linha("b") as HTMLElement);
    expect(estadoCliente.get().aberta).toBe("b");
    expect(linha("b")?.classList.contains("ativa")).toBe(true);
  });

  it('calls an untitled conversation "Conversa" and shows the saved-messages picture', () => {
    mostrar([c("s", { title: "", isSaved: true })]);
    expect(linha("s")?.querySelector('[data-teste="titulo"]')?.textContent).toBe("Conversa");
    expect(linha("s")?.querySelector(".linha-salvo")).not.toBeNull();
  });
});

describe("the list", () => {
  const conversas = [
    c("sp", { title: "São Paulo", unreadCount: 1 }),
    c("velha", { title: "Velha", isArchived: true }),
    c("arq-nova", { title: "Arquivo novo", isArchived: true, markedUnread: true }),
  ];

  it('offers the archived entry on "Tudo" only, and the archived view shows the tab\'s test without a tab bar', () => {
    const { aoAlternarArquivadas, rerender } = mostrar(conversas);
    expect(screen.getByRole("button", { name: /Arquivadas\s*2/ })).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Não lidas" }));
    expect(screen.queryByRole("button", { name: /Arquivadas/ })).toBeNull();
    rerender(
      <Lista
        conversas={conversas}
        carregada
        arquivadas
        aoAlternarArquivadas={aoAlternarArquivadas}
        campoDeBusca={createRef()}
      />,
    );
    expect(ids()).toEqual(["arq-nova"]);
    expect(screen.queryByRole("tablist")).toBeNull();
  });

  it.each<[string, Conversa[], string, string]>([
    ["a search with no match", conversas, "xyz ", "Nada encontrado para “xyz ”."],
    ["an account with no conversation", [], "", "Suas conversas aparecem aqui."],
    ["a filter with no match", [c("a")], "", "Nenhuma conversa neste filtro."],
  ])("tells %s", (_caso, lista, busca, esperado) => {
    mostrar(lista);
    if (lista.length > 0 && busca === "") fireEvent.click(screen.getByRole("tab", { name: "Fixadas" }));
    if (busca !== "") buscar(busca);
    expect(screen.getByText(esperado)).toBeTruthy();
  });

  it('returns to "Tudo" when the selected folder leaves the server\'s answer', async () => {
    const trabalho = { id: "t", name: "Trabalho", emoji: "💼", includeTypes: ["GROUP"] };
    servidor.pastas.mockImplementation(async () => ({ enabled: true, folders: [trabalho] }));
    mostrar([c("a"), c("g", { type: "GROUP" })]);
    await assentar();
    fireEvent.click(screen.getByRole("tab", { name: "💼 Trabalho" }));
    expect(ids()).toEqual(["g"]);
    servidor.pastas.mockImplementation(async () => ({ enabled: true, folders: [] }));
    act(() => estadoCliente.set((e) => ({ versaoPastas: e.versaoPastas + 1 })));
    await assentar();
    expect(screen.getByRole("tab", { name: "Tudo" }).getAttribute("aria-selected")).toBe("true");
    expect(ids()).toEqual(["a", "g"]);
  });

  it("keeps the folders it had when the request fails", async () => {
    servidor.pastas.mockImplementation(async () => ({ enabled: true, folders: [{ id: "t", name: "Trabalho" }] }));
    mostrar([c("a")]);
    await assentar();
    servidor.pastas.mockImplementation(async () => {
      throw new Error("offline");
    });
    act(() => estadoCliente.set((e) => ({ versaoPastas: e.versaoPastas + 1 })));
    await assentar();
    expect(screen.getByRole("tab", { name: "Trabalho" })).toBeTruthy();
  });

  it.each<[string, boolean, string, string]>([
    ["conectando", false, "Conectando", "Conectando…"],
    ["desconectado", true, "Offline", "Sem conexão"],
    ["conectado", true, "Atualizando", "Conectado"],
    ["conectado", false, "", "Conectado"],
  ])("shows the connection %s (syncing %s) as %j", (conexao, sincronizando, rotulo, dica) => {
    estadoCliente.set({ conexao: conexao as "conectado", sincronizando });
    mostrar([]);
    const pilula = document.querySelector('[data-teste="conexao"]') as HTMLElement;
    expect(pilula.textContent).toBe(rotulo);
    expect(pilula.title).toBe(dica);
    expect(pilula.classList.contains(`conexao-${conexao}`)).toBe(true);
  });

  it.each<[string, string, string | null]>([
    ["a search with matches opens the first one", "b", "b1"],
    ["a search without matches opens nothing", "zz", null],
    ["an empty search opens nothing", " ", null],
  ])("Enter in the search: %s", (_caso, consulta, esperada) => {
    mostrar([c("a1"), c("b1"), c("b2")]);
    buscar(consulta);
    fireEvent.keyDown(screen.getByPlaceholderText("Buscar conversa"), { key: "Enter" });
    expect(estadoCliente.get().aberta).toBe(esperada);
  });

  it("mounts only the rows near the screen out of 5 000", () => {
    mostrar(Array.from({ length: 5000 }, (_, i) => c(`c${i}`)));
    const montadas = ids().length;
    expect(montadas).toBeGreaterThan(5);
    expect(montadas).toBeLessThan(60);
  });
});
