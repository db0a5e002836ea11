// The list search's message hits: the section under the matching conversations, each hit's name, sender, day and
// marked excerpt, the words for none, the arrows into the results, and opening a hit on its message.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente, estadoInicial, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import { alvoDaConversa } from "../../../src/core/leitura/alvoDaConversa";
import type { Mensagem } from "../../../src/registros";
import type { Conversa } from "../../../src/registros/conversa";
import { Lista } from "../../../src/ui/lista/Lista";

const host = vi.hoisted(() => ({ hits: [] as Mensagem[], pedidos: [] as string[] }));
vi.mock("../../../src/core/conexao/api", () => ({ api: { pastas: async () => ({ enabled: false, folders: [] }) } }));
vi.mock("../../../src/host/comandos", () => ({
  usuarios: async () => [],
  buscarMensagens: async (termo: string) => {
    host.pedidos.push(termo);
    return host.hits;
  },
}));

const conversas: Conversa[] = [
  { id: "g", type: "GROUP", title: "Família" },
  { id: "d", type: "DIRECT", title: "Bruno Lima", lastLocal: { conversationId: "d", content: "vamos de pizza?" } },
];
const hit = (id: number, campos: Partial<Mensagem>): Mensagem => ({
  key: `p:${id}`,
  id,
  conversationId: "g",
  senderId: "u_carla",
  senderName: "Carla Souza",
  type: "TEXT",
  createdAt: new Date().toISOString(),
  ...campos,
});

const buscar = async (valor: string) => {
  fireEvent.change(screen.getByPlaceholderText("Buscar conversa"), { target: { value: valor } });
  await act(async () => {});
};
const achados = () => [...document.querySelectorAll<HTMLElement>(".achado")];

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "u_eu", name: "Ana" } });
  host.hits = [];
  host.pedidos = [];
  render(
    <Lista
      conversas={conversas}
      carregada
      arquivadas={false}
      aoAlternarArquivadas={() => {}}
      campoDeBusca={createRef()}
    />,
  );
});
afterEach(cleanup);

describe("the message hits of the list's search", () => {
  it("show under the matching conversations, with name, sender's first name, day and the match marked", async () => {
    host.hits = [
      hit(9, { content: "Quem traz a PIZZA no sábado?" }),
      hit(8, { content: "eu levo pizza", senderId: "u_eu", senderName: "Ana" }),
      hit(7, { conversationId: "d", content: "pizzaria nova", senderName: "Bruno Lima" }),
    ];
    await buscar("pizza");
    expect(screen.getByRole("heading", { name: "Mensagens" })).toBeTruthy();
    // The matching conversation row comes first, the hits after it.
    const linhas = screen.getByRole("listbox", { name: "Conversas" });
    expect(screen.getAllByRole("option").map((o) => o.dataset.conversa)).toEqual(["d"]);
    expect(linhas.compareDocumentPosition(achados()[0] as Node) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(achados().map((a) => a.querySelector('[data-teste="trecho"]')?.textContent)).toEqual([
      "Carla: Quem traz a PIZZA no sábado?",
      "Você: eu levo pizza",
      "pizzaria nova",
    ]);
    expect(achados().map((a) => a.querySelector("mark")?.textContent)).toEqual(["PIZZA", "pizza", "pizza"]);
    expect(achados()[0]?.querySelector(".linha-hora")?.textContent).toMatch(/^\d\d:\d\d$/);
    // Its accessible name holds the conversation and the excerpt.
    expect(screen.getByRole("button", { name: /Família.*Quem traz a PIZZA no sábado\?/ })).toBeTruthy();
  });

  it("say so when nothing matches, and ask nothing under three characters", async () => {
    await buscar("pi");
    expect(document.querySelector('[data-teste="achados"]')).toBeNull();
    expect(host.pedidos).toEqual([]);
    await buscar("xyzw");
    expect(screen.getByText("Nenhuma mensagem encontrada")).toBeTruthy();
  });

  it("are reached with ↓ from the field and walked with the arrows, ↑ from the first back to the field", async () => {
    host.hits = [hit(9, { content: "pizza um" }), hit(8, { content: "pizza dois" })];
    await buscar("pizza");
    const campo = screen.getByPlaceholderText("Buscar conversa");
    campo.focus();
    fireEvent.keyDown(campo, { key: "ArrowDown" });
    // The rows are one stop, the list box, with its cursor on the first row.
    const linhas = screen.getByRole("listbox", { name: "Conversas" });
    expect(document.activeElement).toBe(linhas);
    const cursor = linhas.getAttribute("aria-activedescendant");
    expect(cursor && document.getElementById(cursor)?.dataset.conversa).toBe("d");
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: "ArrowDown" });
    expect((document.activeElement as HTMLElement).dataset.achado).toBe("9");
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: "ArrowDown" });
    expect((document.activeElement as HTMLElement).dataset.achado).toBe("8");
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: "ArrowUp" });
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: "ArrowUp" });
    expect(document.activeElement).toBe(linhas);
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: "ArrowUp" });
    expect(document.activeElement).toBe(campo);
  });

  it("open their conversation on the message", async () => {
    host.hits = [hit(9, { content: "pizza um" })];
    await buscar("pizza");
    fireEvent.click(achados()[0] as HTMLElement);
    expect(estadoCliente.get().aberta).toBe("g");
    expect(alvoDaConversa.get().alvo).toMatchObject({ conversa: "g", id: 9 });
  });
});
