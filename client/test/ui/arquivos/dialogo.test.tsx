import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ArquivoPreparado } from "../../../src/core/midia/anexos";
import type { ArquivoLocal, Pedido } from "../../../src/host/comandos";
import { DialogoDeArquivos, type PropsDoDialogo } from "../../../src/ui/arquivos/DialogoDeArquivos";

// What the media cache holds for the prepared ids; anything else answers as absent, like the host does.
const cache: Record<string, ArquivoLocal> = {
  f1: { arquivo: "/dados/midia/chat-u1/f1.jpg", miniatura: null },
  v1: { arquivo: "/dados/midia/chat-u1/v1.mp4", miniatura: "/dados/midia/chat-u1/v1.mini.jpg" },
};
const host = vi.hoisted(() => ({
  midiaLocais: vi.fn(async (_pedidos: Pedido[]): Promise<Record<string, ArquivoLocal>> => ({})),
}));
vi.mock("../../../src/host/comandos", () => host);

const arquivo = (localId: string, type: ArquivoPreparado["type"], campos: Partial<ArquivoPreparado> = {}) => ({
  localId,
  type,
  nome: `${localId}.bin`,
  mime: type === "IMAGE" ? "image/jpeg" : type === "VIDEO" ? "video/mp4" : "application/pdf",
  tamanho: 1000,
  width: null,
  height: null,
  durationMs: null,
  miniatura: 0,
  ...campos,
});
const foto = (id = "f1") => arquivo(id, "IMAGE");
const video = (id = "v1", durationMs: number | null = 65_000) => arquivo(id, "VIDEO", { durationMs });
const pdf = (id = "d1") => arquivo(id, "DOCUMENT", { nome: "contrato.pdf", tamanho: 2_097_152 });

function desenhar(arquivos: ArquivoPreparado[]) {
  const props: PropsDoDialogo = { arquivos, aoTirar: vi.fn(), aoCancelar: vi.fn(), aoEnviar: vi.fn() };
  const tela = render(<DialogoDeArquivos {...props} />);
  return {
    ...props,
    trocar: (novos: ArquivoPreparado[]) => tela.rerender(<DialogoDeArquivos {...props} arquivos={novos} />),
  };
}

const chip = (rotulo: string) => screen.queryByRole("button", { name: rotulo });
const chipsOferecidos = () =>
  ["Visualização única", "Spoiler", "Sem som"].filter((rotulo) => chip(rotulo) !== null).join(", ");
const legenda = () => screen.getByRole("textbox") as HTMLInputElement;
const botaoEnviar = () => screen.getByRole("button", { name: "Enviar" });

beforeEach(() => {
  host.midiaLocais.mockImplementation(async (pedidos) =>
    Object.fromEntries(pedidos.map((p) => [p.id, cache[p.id] ?? { arquivo: null, miniatura: null }])),
  );
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe("title and previews", () => {
  it.each([
    [[] as ArquivoPreparado[], "Enviar arquivo"],
    [[pdf()], "Enviar arquivo"],
    [[foto(), video(), pdf()], "3 arquivos"],
  ])("%# names the dialog after its files", (arquivos, titulo) => {
    desenhar(arquivos);
    expect(screen.getByRole("dialog", { name: titulo })).toBeTruthy();
  });

  it("shows a photo's cached file and a video's cached thumbnail with its length, asking only for photos and videos", async () => {
    desenhar([foto(), video(), pdf()]);
    const imagens = await screen.findAllByRole("img");
    expect(imagens.map((i) => i.getAttribute("src"))).toEqual([
      "asset://localhost/dados/midia/chat-u1/f1.jpg",
      "asset://localhost/dados/midia/chat-u1/v1.mini.jpg",
    ]);
    expect(host.midiaLocais).toHaveBeenCalledWith([
      { id: "f1", mimeType: "image/jpeg" },
      { id: "v1", mimeType: "video/mp4" },
    ]);
    expect(screen.getByText("1:05")).toBeTruthy();
  });

  it("keeps placeholders for a video without a thumbnail, for an unknown length and when the lookup fails", async () => {
    host.midiaLocais.mockRejectedValueOnce("Não deu para abrir a pasta de mídia");
    desenhar([video("v2", null), foto("f9")]);
    await act(async () => {});
    expect(screen.queryAllByRole("img")).toEqual([]);
    expect(document.querySelectorAll('[data-teste="sem-previa"]')).toHaveLength(2);
    expect(document.querySelector(".arquivos-play small")).toBeNull();
  });

  it("looks up a file added while the dialog is open", async () => {
    const d = desenhar([pdf()]);
    expect(host.midiaLocais).not.toHaveBeenCalled();
    d.trocar([pdf(), foto()]);
    expect((await screen.findByRole("img")).getAttribute("src")).toBe("asset://localhost/dados/midia/chat-u1/f1.jpg");
  });

  it.each([
    ["contrato.final.pdf", "PDF"],
    ["LEIAME", "LEIA"],
    ["planilha.xlsx", "XLSX"],
    ["imagem.jpeg2000", "JPEG"],
  ])("gives the document %s the badge %s with its name and size", (nome, selo) => {
    desenhar([arquivo("d1", "DOCUMENT", { nome, tamanho: 2_097_152 })]);
    expect(document.querySelector(".documento-selo")?.textContent).toBe(selo);
    expect(screen.getByText(nome).tagName).toBe("STRONG");
    expect(screen.getByText("2,0 MB")).toBeTruthy();
  });
});

describe("choice chips", () => {
  it.each([
    ["one photo", [foto()], "Visualização única, Spoiler, Sem som"],
    ["one video", [video()], "Visualização única, Spoiler, Sem som"],
    ["one document", [pdf()], "Sem som"],
    ["two photos", [foto(), foto("f2")], "Spoiler, Sem som"],
    ["a photo and a document", [foto(), pdf()], "Spoiler, Sem som"],
    ["two documents", [pdf(), pdf("d2")], "Sem som"],
  ])("%s offers: %s", (_caso, arquivos, oferecidos) => {
    desenhar(arquivos);
    expect(chipsOferecidos()).toBe(oferecidos);
  });

  it("carries their tooltips", () => {
    desenhar([foto()]);
    expect(chip("Visualização única")?.getAttribute("title")).toBe("Abre uma vez só e depois some");
    expect(chip("Spoiler")?.getAttribute("title")).toBe("Fica borrada até a pessoa clicar");
    expect(chip("Sem som")?.getAttribute("title")).toBe("O aviso chega sem tocar");
  });

  it("hides the spoiler while view-once is on and does not send it", () => {
    const d = desenhar([video()]);
    fireEvent.click(chip("Spoiler") as HTMLElement);
    fireEvent.click(chip("Visualização única") as HTMLElement);
    expect(chipsOferecidos()).toBe("Visualização única, Sem som");
    fireEvent.click(botaoEnviar());
    expect(d.aoEnviar).toHaveBeenCalledWith("", { viewOnce: true, spoiler: false, silent: false });
  });

  it("switches view-once off when a second file arrives, and keeps it off when that file goes", () => {
    const d = desenhar([video()]);
    fireEvent.click(chip("Visualização única") as HTMLElement);
    expect(chip("Visualização única")?.getAttribute("aria-pressed")).toBe("true");
    d.trocar([video(), pdf()]);
    expect(chipsOferecidos()).toBe("Spoiler, Sem som");
    d.trocar([video()]);
    expect(chip("Visualização única")?.getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(botaoEnviar());
    expect(d.aoEnviar).toHaveBeenCalledWith("", { viewOnce: false, spoiler: false, silent: false });
  });

  it("blurs photo and video previews while the spoiler is on", async () => {
    desenhar([foto(), video()]);
    const imagens = await screen.findAllByRole("img");
    fireEvent.click(chip("Spoiler") as HTMLElement);
    expect(imagens.every((i) => i.classList.contains("borrada"))).toBe(true);
    fireEvent.click(chip("Spoiler") as HTMLElement);
    expect(imagens.some((i) => i.classList.contains("borrada"))).toBe(false);
  });

  it("does not send a spoiler left on after the last photo was taken out", () => {
    const d = desenhar([foto(), pdf()]);
    fireEvent.click(chip("Spoiler") as HTMLElement);
    fireEvent.click(chip("Sem som") as HTMLElement);
    d.trocar([pdf()]);
    fireEvent.click(botaoEnviar());
    expect(d.aoEnviar).toHaveBeenCalledWith("", { viewOnce: false, spoiler: false, silent: true });
  });
});

describe("caption", () => {
  it("takes the focus on opening, holds at most 2000 characters and is sent trimmed", () => {
    const d = desenhar([foto(), foto("f2")]);
    expect(document.activeElement).toBe(legenda());
    expect(legenda().placeholder).toBe("Adicionar legenda");
    fireEvent.change(legenda(), { target: { value: "x".repeat(2100) } });
    expect(legenda().value).toHaveLength(2000);
    fireEvent.change(legenda(), { target: { value: "  praia de domingo \n" } });
    fireEvent.click(chip("Spoiler") as HTMLElement);
    fireEvent.click(botaoEnviar());
    expect(d.aoEnviar).toHaveBeenCalledWith("praia de domingo", { viewOnce: false, spoiler: true, silent: false });
  });

  it("is empty and disabled while view-once is on, and the earlier caption comes back", () => {
    desenhar([foto()]);
    fireEvent.change(legenda(), { target: { value: "só pra você" } });
    fireEvent.click(chip("Visualização única") as HTMLElement);
    expect(legenda().disabled).toBe(true);
    expect(legenda().value).toBe("");
    expect(legenda().placeholder).toBe("Visualização única não leva legenda");
    fireEvent.click(chip("Visualização única") as HTMLElement);
    expect(legenda().disabled).toBe(false);
    expect(legenda().value).toBe("só pra você");
  });

  it.each([
    ["Enter", [foto()], false, 1],
    ["Enter during an input-method composition", [foto()], true, 0],
    ["Enter without files", [], false, 0],
  ])("%s", (_caso, arquivos, compondo, envios) => {
    const d = desenhar(arquivos);
    fireEvent.change(legenda(), { target: { value: "oi" } });
    fireEvent.keyDown(legenda(), { key: "Enter", isComposing: compondo });
    expect(d.aoEnviar).toHaveBeenCalledTimes(envios);
  });
});

describe("operations", () => {
  it("takes out the file whose button was pressed", () => {
    const d = desenhar([foto(), pdf()]);
    const botoes = screen.getAllByRole("button", { name: "Tirar" });
    expect(botoes.map((b) => b.getAttribute("title"))).toEqual(["Tirar", "Tirar"]);
    fireEvent.click(botoes[1] as HTMLElement);
    expect(d.aoTirar).toHaveBeenCalledWith("d1");
    expect(d.aoCancelar).not.toHaveBeenCalled();
  });

  it.each([
    ["the close button", () => fireEvent.click(screen.getByTitle("Fechar (Esc)"))],
    ["Escape in the caption", () => fireEvent.keyDown(legenda(), { key: "Escape" })],
    ["the backdrop", () => fireEvent.mouseDown(document.querySelector(".modal-fundo") as Element)],
  ])("%s cancels every file", (_caso, fechar) => {
    const d = desenhar([foto(), pdf()]);
    fechar();
    expect(d.aoCancelar).toHaveBeenCalledTimes(1);
    expect(d.aoEnviar).not.toHaveBeenCalled();
  });

  it("a press inside the dialog does not cancel", () => {
    const d = desenhar([foto()]);
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(d.aoCancelar).not.toHaveBeenCalled();
  });

  it("disables the send button without files", () => {
    desenhar([]);
    expect(botaoEnviar()).toHaveProperty("disabled", true);
    expect(botaoEnviar().textContent).toBe(" Enviar");
  });

  it("sends silently when asked", () => {
    const d = desenhar([pdf()]);
    fireEvent.click(chip("Sem som") as HTMLElement);
    fireEvent.click(botaoEnviar());
    expect(d.aoEnviar).toHaveBeenCalledWith("", { viewOnce: false, spoiler: false, silent: true });
  });
});
