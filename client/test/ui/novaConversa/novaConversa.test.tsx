// The new-conversation dialog over the real core: the search and the opening go through the REST client to a
// scripted server, the opened conversation into the in-memory host store.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial } from "../../../src/core/comum/estado";
import type { PedidoHttp } from "../../../src/core/conexao/http";
import { PAUSA_DA_BUSCA_MS } from "../../../src/core/leitura/buscaDeUsuarios";
import { NovaConversa } from "../../../src/ui/novaConversa/NovaConversa";
import { host } from "../../core/hostFalso";
import { caminho, consulta, entrar, instalarRest, type RespostaFalsa, rest } from "../../core/restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../../core/hostFalso")).transporteFalso);

const DICA = "Procure pelo nome, pelo @usuário ou pelo telefone completo com DDD.";
const pessoas = [
  { id: "eu", name: "Ana Souza", username: "ana" },
  { id: "u-bruno", name: "Bruno Lima", username: "bruno" },
  { id: "u-bia", name: "Bia Reis", username: "bia" },
];

let abrirDireta: (p: PedidoHttp) => RespostaFalsa | Promise<RespostaFalsa>;

const campo = () => screen.getByPlaceholderText("Nome, @usuário, e-mail ou telefone") as HTMLInputElement;
const digitar = (valor: string) => fireEvent.change(campo(), { target: { value: valor } });
const esperarPausa = () => act(() => new Promise((r) => setTimeout(r, PAUSA_DA_BUSCA_MS + 20)));
const assentar = () => act(async () => {});
const girando = () => document.querySelector(".nova-busca .nova-girando") !== null;
const resultados = () => [...document.querySelectorAll<HTMLButtonElement>("[data-pessoa]")];
const buscas = () => rest.pedidos.filter((p) => caminho(p) === "/v1/users/search").map(consulta);

function mostrar() {
  const aoFechar = vi.fn();
  render(<NovaConversa aoFechar={aoFechar} />);
  return aoFechar;
}

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  avisos.set({ lista: [] });
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "eu", name: "Ana Souza" } });
  abrirDireta = (p) => ({
    status: 201,
    body: { id: `dm-${JSON.parse(p.body ?? "{}").userId}`, type: "DIRECT", title: "Bruno Lima" },
  });
  rest.responder = (p) => {
    if (caminho(p) === "/v1/users/search") {
      const q = (consulta(p).q ?? "").toLowerCase();
      return { status: 200, body: { users: pessoas.filter((u) => u.name.toLowerCase().includes(q)) } };
    }
    if (caminho(p) === "/v1/conversations" && p.method === "POST") return abrirDireta(p);
    return { status: 404 };
  };
});
afterEach(cleanup);

describe("searching", () => {
  it("opens focused on the field, with the hint", () => {
    mostrar();
    expect(screen.getByRole("dialog", { name: "Nova conversa" })).toBeTruthy();
    expect(document.activeElement).toBe(campo());
    expect(campo().getAttribute("spellcheck")).toBe("false");
    expect(screen.getByText(DICA)).toBeTruthy();
  });

  it("one character shows the hint and searches nothing", async () => {
    mostrar();
    digitar("b");
    expect(girando()).toBe(false);
    await esperarPausa();
    expect(buscas()).toEqual([]);
    expect(screen.getByText(DICA)).toBeTruthy();
  });

  it("two characters search after the pause and list everyone found but the user", async () => {
    mostrar();
    digitar(" b");
    digitar(" bi ");
    expect(girando()).toBe(true);
    await esperarPausa();
    expect(buscas()).toEqual([{ q: "bi", limit: "20" }]);
    expect(girando()).toBe(false);
    expect(resultados().map((b) => b.textContent)).toEqual(["BRBia Reis@bia"]);
  });

  it("says nobody was found for the trimmed text", async () => {
    mostrar();
    digitar(" zz ");
    await esperarPausa();
    expect(screen.getByText("Ninguém encontrado com “zz”.")).toBeTruthy();
  });
});

describe("the arrows", () => {
  it("walk from the field through the results and back, stopping at the ends", async () => {
    rest.responder = () => ({ status: 200, body: { users: pessoas } });
    mostrar();
    digitar("ab");
    await esperarPausa();
    const [primeira, segunda] = resultados();
    expect(segunda).toBeDefined();
    const andar = (key: string) => fireEvent.keyDown(document.activeElement as Element, { key });
    campo().focus();
    andar("ArrowDown");
    expect(document.activeElement).toBe(primeira);
    andar("ArrowDown");
    andar("ArrowDown");
    expect(document.activeElement).toBe(segunda);
    andar("ArrowUp");
    andar("ArrowUp");
    expect(document.activeElement).toBe(campo());
  });
});

describe("opening a person", () => {
  it("stores the answered conversation, opens it and closes the dialog", async () => {
    let responder: (() => void) | undefined;
    const original = abrirDireta;
    abrirDireta = (p) =>
      new Promise((r) => {
        responder = () => r(original(p) as RespostaFalsa);
      });
    const aoFechar = mostrar();
    digitar("b");
    digitar("bru");
    await esperarPausa();
    fireEvent.click(resultados()[0] as HTMLButtonElement);
    await assentar();
    expect(resultados().every((b) => b.disabled)).toBe(true);
    const pedido = rest.pedidos.find((p) => caminho(p) === "/v1/conversations");
    expect(JSON.parse(pedido?.body ?? "null")).toEqual({ type: "DIRECT", userId: "u-bruno" });
    responder?.();
    await assentar();
    expect(host.conversas.get("dm-u-bruno")).toMatchObject({ id: "dm-u-bruno", type: "DIRECT" });
    expect(estadoCliente.get().aberta).toBe("dm-u-bruno");
    expect(aoFechar).toHaveBeenCalledOnce();
  });

  it("a failure shows the error, keeps the dialog and lets the results be clicked again", async () => {
    abrirDireta = () => ({ status: 403, body: { error: { code: "BLOCKED", message: "", details: {} } } });
    const aoFechar = mostrar();
    digitar("bru");
    await esperarPausa();
    fireEvent.click(resultados()[0] as HTMLButtonElement);
    await assentar();
    expect(avisos.get().lista.map((a) => [a.tom, a.texto])).toEqual([
      ["erro", "Não dá para mandar mensagem para esta pessoa."],
    ]);
    expect(aoFechar).not.toHaveBeenCalled();
    expect(estadoCliente.get().aberta).toBeNull();
    expect(resultados().some((b) => b.disabled)).toBe(false);
  });
});
