// The viewer inside the conversation view: which of the loaded messages' attachments it steps through, where it
// starts, that it keeps its list while open, and that it can send the reader back to an item's message.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial, marcarMudanca, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import type { Anexo, Mensagem } from "../../../src/registros";
import { VistaDaConversa } from "../../../src/ui/conversa/VistaDaConversa";

const host = vi.hoisted(() => ({
  mensagens: vi.fn(async (_c: string, _antes: number | null, _limite: number | null): Promise<unknown> => []),
  midiaLocais: vi.fn(async (_p: unknown[]): Promise<unknown> => ({})),
  midiaApagar: vi.fn(async (_ids: string[]) => null),
}));
const nucleo = vi.hoisted(() => ({
  anunciarConversaAberta: vi.fn(),
  buscarPagina: vi.fn(async () => true),
  marcarLidas: vi.fn(),
  aplicarMinhaLeitura: vi.fn(async () => {}),
  tirarMarcaDeNaoLida: vi.fn(async () => {}),
  salvarMidia: vi.fn(async () => {}),
  copiarFoto: vi.fn(async () => {}),
}));
vi.mock("../../../src/host/comandos", () => host);
vi.mock("../../../src/host/servicos", () => ({ abrirEndereco: vi.fn(async () => null) }));
vi.mock("../../../src/core/leitura/conversaAberta", () => nucleo);
vi.mock("../../../src/core/leitura/recibos", () => nucleo);
vi.mock("../../../src/core/envio/operacoes", () => nucleo);
vi.mock("../../../src/core/midia/visualizacao", () => nucleo);

const anexo = (id: string, type = "IMAGE"): Anexo => ({ id, type, url: `http://s/${id}`, mimeType: "image/jpeg" });
const msg = (id: number, campos: Partial<Mensagem> = {}): Mensagem => ({
  conversationId: "c1",
  key: `bia:${id}`,
  id,
  publicId: `p${id}`,
  senderId: "bia",
  senderName: "Bia",
  type: "IMAGE",
  content: "",
  createdAt: new Date(Date.parse("2026-03-01T12:00:00Z") + id * 60_000).toISOString(),
  ...campos,
});

// Five photos and videos in all, among media the viewer leaves out: a deleted message's, a view-once photo and a
// document.
const conversa: Mensagem[] = [
  msg(1, { attachments: [anexo("f1"), anexo("f2")] }),
  msg(2, { deletedAt: "2026-03-01T12:30:00Z", attachments: [anexo("apagada")] }),
  msg(3, { viewOnce: true, attachments: [anexo("uma-vez")] }),
  msg(4, { type: "VIDEO", content: "O vídeo", attachments: [anexo("v3", "VIDEO")] }),
  msg(5, { type: "TEXT", content: "Só texto" }),
  msg(6, { type: "DOCUMENT", attachments: [anexo("contrato", "DOCUMENT")] }),
  msg(7, { attachments: [anexo("f4")] }),
  msg(8, { attachments: [anexo("f5")] }),
];

const assentar = () => act(async () => {});
const quando = () => document.querySelector('[data-teste="visor-quando"]')?.textContent ?? "";
const miniaturas = () => [...document.querySelectorAll(".visor-miniatura")];

let loja: Mensagem[] = [];

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "eu", name: "Ana" }, focada: true });
  avisos.set({ lista: [] });
  loja = [...conversa];
  host.mensagens.mockImplementation(async () => loja);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function abrirConversa() {
  render(<VistaDaConversa conversa={{ id: "c1", type: "DIRECT", title: "Bia" }} aoAlternarPainel={() => {}} />);
  await assentar();
  await assentar();
}

describe("the viewer in a conversation", () => {
  it("opened on the third of five items shows 3 de 5 with the third thumbnail marked, and keeps its list", async () => {
    await abrirConversa();
    fireEvent.click(screen.getByTitle("Assistir"));
    expect(screen.getByRole("dialog", { name: "Foto" })).toBeTruthy();
    expect(quando()).toMatch(/ · 3 de 5$/);
    expect(miniaturas()).toHaveLength(5);
    expect(miniaturas().map((m) => m.getAttribute("aria-current"))).toEqual([null, null, "true", null, null]);
    expect(document.querySelector('[data-teste="visor-legenda"]')?.textContent).toBe("O vídeo");

    loja = [...conversa, msg(9, { attachments: [anexo("nova")] })];
    act(() => marcarMudanca({ mensagens: ["c1"] }));
    await assentar();
    expect(document.querySelector('[data-mensagem-id="9"]')).not.toBeNull();
    expect(quando()).toMatch(/ · 3 de 5$/);
    expect(miniaturas()).toHaveLength(5);
  });

  it("starts at the clicked photo of a message with several", async () => {
    await abrirConversa();
    fireEvent.click(screen.getAllByTitle("Ver foto")[1] as Element);
    expect(quando()).toMatch(/ · 2 de 5$/);
  });

  it("goes to an item's message: the viewer closes and the message is highlighted", async () => {
    await abrirConversa();
    fireEvent.click(screen.getAllByTitle("Ver foto")[2] as Element);
    fireEvent.keyDown(document.body, { key: "ArrowRight" });
    expect(quando()).toMatch(/ · 5 de 5$/);
    fireEvent.click(screen.getByTitle("Ir para a mensagem"));
    expect(screen.queryByRole("dialog", { name: "Foto" })).toBeNull();
    expect(document.querySelector('[data-mensagem-id="8"]')?.classList.contains("destaque")).toBe(true);
  });
});
