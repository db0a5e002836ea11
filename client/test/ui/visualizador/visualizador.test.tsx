// The viewer on its own: what it shows for an item, its keys (heard before every other listener of the window),
// zoom and pan, navigation, failure, and the save and copy operations it hands to the core.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Anexo, ArquivoLocal, Mensagem } from "../../../src/registros";
import type { ItemDoVisualizador } from "../../../src/ui/visualizador/itens";
import { Visualizador } from "../../../src/ui/visualizador/Visualizador";

const nucleo = vi.hoisted(() => ({
  salvarMidia: vi.fn(async (..._a: unknown[]) => {}),
  copiarFoto: vi.fn(async (..._a: unknown[]) => {}),
}));
const copias = vi.hoisted(() => ({
  copiaTocavel: vi.fn(async (_endereco: string, _sinal?: AbortSignal) => "blob:copia"),
  liberarCopia: vi.fn(),
}));
vi.mock("../../../src/core/midia/visualizacao", () => nucleo);
vi.mock("../../../src/core/midia/copiaTocavel", () => copias);
vi.mock("../../../src/host/servicos", () => ({ abrirEndereco: vi.fn(async () => null) }));

const mensagem = (id: number, campos: Partial<Mensagem> = {}): Mensagem => ({
  conversationId: "c1",
  key: `bia:${id}`,
  id,
  senderId: "bia",
  senderName: "Bia Lima",
  type: "IMAGE",
  // 5 March 2024, 14:07 in São Paulo.
  createdAt: "2024-03-05T17:07:09.000Z",
  ...campos,
});
const foto = (id: string, campos: Partial<Anexo> = {}): Anexo => ({
  id,
  type: "IMAGE",
  url: `http://s/${id}`,
  thumbnailUrl: `http://s/${id}-mini`,
  mimeType: "image/jpeg",
  width: 800,
  height: 600,
  ...campos,
});
const video = (id: string): Anexo => ({ ...foto(id), type: "VIDEO", mimeType: "video/mp4" });

const dois: ItemDoVisualizador[] = [
  { anexo: foto("a1"), mensagem: mensagem(1, { content: "  Olha a *praia*  " }) },
  { anexo: video("a2"), mensagem: mensagem(2, { type: "VIDEO" }) },
];

function abrir(
  itens: readonly ItemDoVisualizador[] = dois,
  inicio = 0,
  midia: Record<string, ArquivoLocal> = {},
  eu = "eu",
) {
  const aoFechar = vi.fn();
  const aoIrParaMensagem = vi.fn();
  const vista = render(
    <Visualizador
      itens={itens}
      inicio={inicio}
      midia={midia}
      eu={eu}
      aoFechar={aoFechar}
      aoIrParaMensagem={aoIrParaMensagem}
    />,
  );
  return { ...vista, aoFechar, aoIrParaMensagem };
}

const tecla = (key: string, campos: KeyboardEventInit = {}) =>
  act(() => {
    fireEvent.keyDown(document.body, { key, ...campos });
  });
const zoom = () => screen.getByTitle("Tamanho da tela (0)").textContent;
const quando = () => document.querySelector('[data-teste="visor-quando"]')?.textContent;
const fotoGrande = () => document.querySelector(".visor-foto") as HTMLImageElement;
const caixa = () => document.querySelector(".visor-caixa") as HTMLElement;

beforeEach(() => {
  nucleo.salvarMidia.mockReset().mockResolvedValue(undefined);
  nucleo.copiarFoto.mockReset().mockResolvedValue(undefined);
  copias.copiaTocavel.mockClear();
  copias.liberarCopia.mockClear();
});
afterEach(() => {
  cleanup();
  window.getSelection()?.removeAllRanges();
});

describe("what the viewer shows", () => {
  it("is a dialog labelled Foto with the sender, the date, the hour and the item's place", () => {
    abrir();
    expect(screen.getByRole("dialog", { name: "Foto" })).toBeTruthy();
    expect(document.querySelector('[data-teste="visor-nome"]')?.textContent).toBe("Bia Lima");
    expect(quando()).toBe("05/03/2024 às 14:07 · 1 de 2");
    for (const titulo of ["Diminuir (-)", "Tamanho da tela (0)", "Aumentar (+)", "Copiar (Ctrl+C)", "Salvar (Ctrl+S)"])
      expect(screen.getByTitle(titulo)).toBeTruthy();
    expect(screen.getByTitle("Ir para a mensagem")).toBeTruthy();
    expect(screen.getByTitle("Fechar (Esc)")).toBeTruthy();
    expect(screen.getByTitle("Salvar (Ctrl+S)").textContent).toBe("Salvar");
    expect(document.querySelector('[data-teste="visor-legenda"]')?.textContent).toBe("Olha a praia");
  });

  it.each([
    ["the user's own message", { senderId: "eu" }, "Você"],
    ["a message without a sender name", { senderName: null }, "Alguém"],
  ])("names %s", (_caso, campos, nome) => {
    abrir([{ anexo: foto("a1"), mensagem: mensagem(1, campos) }]);
    expect(document.querySelector('[data-teste="visor-nome"]')?.textContent).toBe(nome);
    // A single item has no place, no arrows and no strip.
    expect(quando()).toBe("05/03/2024 às 14:07");
    expect(screen.queryByTitle("Próxima (→)")).toBeNull();
    expect(document.querySelector('[data-teste="visor-tira"]')).toBeNull();
  });

  it("shows the blurred preview and a spinner until the full photo loads, from the cache first", () => {
    abrir(dois, 0, { a1: { arquivo: "/dados/midia/a1.jpg", miniatura: "/dados/midia/a1-mini.jpg" } });
    expect(fotoGrande().src).toBe("asset://localhost/dados/midia/a1.jpg");
    expect((document.querySelector(".visor-previa") as HTMLImageElement).src).toBe(
      "asset://localhost/dados/midia/a1-mini.jpg",
    );
    expect(document.querySelector('[data-teste="visor-carregando"]')).not.toBeNull();
    fireEvent.load(fotoGrande());
    expect(document.querySelector(".visor-previa")).toBeNull();
    expect(document.querySelector('[data-teste="visor-carregando"]')).toBeNull();
    expect(fotoGrande().classList.contains("carregada")).toBe(true);
  });

  it("plays a video at once with its controls and poster, without zoom or copy", () => {
    abrir(dois, 1, { a2: { arquivo: "/dados/midia/a2.mp4", miniatura: null } });
    const v = document.querySelector("video") as HTMLVideoElement;
    expect(v.src).toBe("asset://localhost/dados/midia/a2.mp4");
    expect(v.getAttribute("poster")).toBe("http://s/a2-mini");
    expect(v.autoplay).toBe(true);
    expect(v.controls).toBe(true);
    expect(screen.queryByTitle("Tamanho da tela (0)")).toBeNull();
    expect(screen.queryByTitle("Copiar (Ctrl+C)")).toBeNull();
    tecla("c", { ctrlKey: true });
    expect(nucleo.copiarFoto).not.toHaveBeenCalled();
  });

  it("plays a cached video the player cannot read from an in-memory copy, released when the viewer closes", async () => {
    const { unmount } = abrir(dois, 1, { a2: { arquivo: "/dados/midia/a2.webm", miniatura: null } });
    await act(async () => {
      fireEvent.error(document.querySelector("video") as HTMLVideoElement);
    });
    expect(copias.copiaTocavel).toHaveBeenCalledWith("asset://localhost/dados/midia/a2.webm", expect.anything());
    expect(document.querySelector("video")?.getAttribute("src")).toBe("blob:copia");
    expect(document.querySelector('[data-teste="visor-falha"]')).toBeNull();
    // The copy does not play either: now it is unavailable.
    fireEvent.error(document.querySelector("video") as HTMLVideoElement);
    expect(screen.getByText("Esta mídia não está mais disponível no servidor.")).toBeTruthy();
    unmount();
    expect(copias.liberarCopia).toHaveBeenCalledWith("blob:copia");
  });

  it("shows the failure in the stage until another item is shown", () => {
    abrir();
    fireEvent.error(fotoGrande());
    expect(screen.getByText("Esta foto não está mais disponível no servidor.")).toBeTruthy();
    tecla("ArrowRight");
    fireEvent.error(document.querySelector("video") as HTMLVideoElement);
    expect(screen.getByText("Esta mídia não está mais disponível no servidor.")).toBeTruthy();
    expect(copias.copiaTocavel).not.toHaveBeenCalled();
    tecla("ArrowLeft");
    expect(document.querySelector('[data-teste="visor-falha"]')).toBeNull();
    expect(fotoGrande()).not.toBeNull();
  });
});

describe("moving between items", () => {
  it("steps with the arrows, the keys and the strip, stopping at the ends, and starts each item whole", () => {
    abrir();
    expect(screen.getByTitle("Anterior (←)").hasAttribute("disabled")).toBe(true);
    tecla("ArrowLeft");
    expect(quando()).toContain("1 de 2");
    tecla("+");
    expect(zoom()).toBe("140%");
    fireEvent.click(screen.getByTitle("Próxima (→)"));
    expect(quando()).toContain("2 de 2");
    expect(screen.getByTitle("Próxima (→)").hasAttribute("disabled")).toBe(true);
    tecla("ArrowRight");
    expect(quando()).toContain("2 de 2");
    const miniaturas = document.querySelectorAll(".visor-miniatura");
    fireEvent.click(miniaturas[0] as Element);
    expect(quando()).toContain("1 de 2");
    expect(zoom()).toBe("100%");
    expect(miniaturas[0]?.getAttribute("aria-current")).toBe("true");
    expect(miniaturas[1]?.querySelector(".visor-miniatura-play")).not.toBeNull();
  });
});

describe("zoom and pan", () => {
  it("steps by 1.4 between 100 % and 600 %, with the buttons disabled at the bounds", () => {
    abrir();
    expect(screen.getByTitle("Diminuir (-)").hasAttribute("disabled")).toBe(true);
    tecla("-");
    expect(zoom()).toBe("100%");
    const vistos: (string | null)[] = [];
    for (let i = 0; i < 7; i++) {
      tecla(i % 2 === 0 ? "+" : "=");
      vistos.push(zoom());
    }
    expect(vistos).toEqual(["140%", "196%", "274%", "384%", "538%", "600%", "600%"]);
    expect(screen.getByTitle("Aumentar (+)").hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByTitle("Diminuir (-)"));
    expect(zoom()).toBe("429%");
    fireEvent.click(screen.getByTitle("Tamanho da tela (0)"));
    expect(zoom()).toBe("100%");
  });

  it("zooms with the wheel, double-click and drags at the pointer's pace", () => {
    abrir();
    const palco = document.querySelector('[data-teste="visor-palco"]') as HTMLElement;
    fireEvent.wheel(palco, { deltaY: -100 });
    expect(zoom()).toBe("112%");
    fireEvent.wheel(palco, { deltaY: 100 });
    expect(zoom()).toBe("100%");
    fireEvent.doubleClick(fotoGrande());
    expect(zoom()).toBe("220%");
    fireEvent.mouseDown(palco, { button: 0, clientX: 100, clientY: 100 });
    fireEvent.mouseMove(palco, { clientX: 144, clientY: 78 });
    expect(caixa().style.transform).toBe("scale(2.2) translate(20px, -10px)");
    fireEvent.mouseUp(palco);
    fireEvent.mouseMove(palco, { clientX: 300, clientY: 300 });
    expect(caixa().style.transform).toBe("scale(2.2) translate(20px, -10px)");
    tecla("0");
    expect(caixa().style.transform).toBe("scale(1) translate(0px, 0px)");
  });

  it("Escape at 250 % returns to 100 %, a second one closes, and neither reaches the window's other listeners", () => {
    const depois = vi.fn();
    window.addEventListener("keydown", depois);
    const { aoFechar } = abrir();
    const palco = document.querySelector('[data-teste="visor-palco"]') as HTMLElement;
    fireEvent.doubleClick(fotoGrande());
    fireEvent.wheel(palco, { deltaY: -1 });
    expect(zoom()).toBe("246%");
    tecla("Escape");
    expect(zoom()).toBe("100%");
    expect(aoFechar).not.toHaveBeenCalled();
    tecla("Escape");
    expect(aoFechar).toHaveBeenCalledTimes(1);
    expect(depois).not.toHaveBeenCalled();
    window.removeEventListener("keydown", depois);
  });

  it("closes on a click on the bare stage at 100 % only", () => {
    const { aoFechar } = abrir();
    const palco = document.querySelector('[data-teste="visor-palco"]') as HTMLElement;
    fireEvent.click(fotoGrande());
    expect(aoFechar).not.toHaveBeenCalled();
    tecla("+");
    fireEvent.click(palco);
    expect(aoFechar).not.toHaveBeenCalled();
    tecla("0");
    fireEvent.click(palco);
    expect(aoFechar).toHaveBeenCalledTimes(1);
  });
});

describe("save, copy and going to the message", () => {
  it("saves by button and by key with the local file, one at a time, the buttons waiting meanwhile", async () => {
    let terminar = () => {};
    nucleo.salvarMidia.mockImplementation(() => new Promise<void>((r) => (terminar = r)));
    abrir(dois, 0, { a1: { arquivo: "/dados/midia/a1.jpg", miniatura: null } });
    tecla("s", { ctrlKey: true });
    expect(nucleo.salvarMidia).toHaveBeenCalledWith(dois[0]?.anexo, dois[0]?.mensagem.createdAt, "/dados/midia/a1.jpg");
    expect(screen.getByTitle("Salvar (Ctrl+S)").hasAttribute("disabled")).toBe(true);
    expect(screen.getByTitle("Copiar (Ctrl+C)").hasAttribute("disabled")).toBe(true);
    expect(screen.getByTitle("Salvar (Ctrl+S)").querySelector(".visor-girando")).not.toBeNull();
    tecla("S", { metaKey: true });
    tecla("c", { ctrlKey: true });
    expect(nucleo.salvarMidia).toHaveBeenCalledTimes(1);
    expect(nucleo.copiarFoto).not.toHaveBeenCalled();
    await act(async () => terminar());
    expect(screen.getByTitle("Salvar (Ctrl+S)").hasAttribute("disabled")).toBe(false);
    fireEvent.click(screen.getByTitle("Salvar (Ctrl+S)"));
    expect(nucleo.salvarMidia).toHaveBeenCalledTimes(2);
  });

  it("copies the photo with Ctrl+C, but leaves Ctrl+C to the page while caption text is selected", async () => {
    abrir();
    const legenda = document.querySelector('[data-teste="visor-legenda"]') as HTMLElement;
    window.getSelection()?.selectAllChildren(legenda);
    const copia = new KeyboardEvent("keydown", { key: "c", ctrlKey: true, bubbles: true, cancelable: true });
    await act(async () => {
      document.body.dispatchEvent(copia);
    });
    expect(copia.defaultPrevented).toBe(false);
    expect(nucleo.copiarFoto).not.toHaveBeenCalled();
    window.getSelection()?.removeAllRanges();
    await act(async () => tecla("c", { ctrlKey: true }));
    expect(nucleo.copiarFoto).toHaveBeenCalledWith(dois[0]?.anexo, null);
  });

  it("closes and asks the view to jump to the item's message", () => {
    const { aoFechar, aoIrParaMensagem } = abrir(dois, 1);
    fireEvent.click(screen.getByTitle("Ir para a mensagem"));
    expect(aoFechar).toHaveBeenCalledTimes(1);
    expect(aoIrParaMensagem).toHaveBeenCalledWith(2);
  });

  it("cannot go to a message not yet on the server", () => {
    abrir([{ anexo: foto("a1"), mensagem: mensagem(1, { id: null }) }]);
    expect(screen.getByTitle("Ir para a mensagem").hasAttribute("disabled")).toBe(true);
  });
});
