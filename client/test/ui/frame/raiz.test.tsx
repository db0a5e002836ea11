import { act, cleanup, render } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente, estadoInicial, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import { Raiz } from "../../../src/ui/Raiz";

const nucleo = vi.hoisted(() => ({
  iniciarCliente: vi.fn(async () => {}),
  religarTempoReal: vi.fn(),
  sincronizar: vi.fn(async () => {}),
  agendarAtualizacoes: vi.fn(),
}));
vi.mock("../../../src/core/conta/pareamento", () => ({ iniciarCliente: nucleo.iniciarCliente }));
vi.mock("../../../src/core/conexao/tempoReal", () => ({ religarTempoReal: nucleo.religarTempoReal }));
vi.mock("../../../src/core/leitura/sincronizacao", () => ({ sincronizar: nucleo.sincronizar }));
vi.mock("../../../src/core/preferencias/atualizacao", () => ({ agendarAtualizacoes: nucleo.agendarAtualizacoes }));
vi.mock("../../../src/ui/entrada/Entrada", () => ({ Entrada: () => <div data-teste="entrada" /> }));
vi.mock("../../../src/host/comandos", () => ({
  conversas: async () => [],
  conversasPorId: async () => [],
  usuarios: async () => [],
}));
vi.mock("../../../src/host/servicos", () => ({ arrastarJanela: vi.fn(async () => null) }));
vi.mock("../../../src/core/conexao/api", () => ({ api: { pastas: async () => ({ enabled: false, folders: [] }) } }));

const tela = () => document.querySelector("[data-teste]")?.getAttribute("data-teste");

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set(estadoInicial());
  vi.clearAllMocks();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the root", () => {
  it("starts the client and the update checks once and shows the splash, then the screen of each phase", async () => {
    render(
      <StrictMode>
        <Raiz />
      </StrictMode>,
    );
    expect(nucleo.iniciarCliente).toHaveBeenCalledTimes(1);
    expect(nucleo.agendarAtualizacoes).toHaveBeenCalledTimes(1);
    expect(tela()).toBe("splash");
    act(() => estadoCliente.set({ fase: "pronto", eu: { id: "u1", name: "Ana Souza" } }));
    await act(async () => {});
    expect(tela()).toBe("frame");
    expect(document.querySelector('[data-teste="boas-vindas"]')?.textContent).toBe("Olá, Ana.Bom te ver por aqui.");
  });

  it("goes to the sign-in screen when the start fails", async () => {
    nucleo.iniciarCliente.mockRejectedValueOnce(new Error("cofre trancado"));
    render(<Raiz />);
    await act(async () => {});
    expect(estadoCliente.get().fase).toBe("login");
    expect(tela()).toBe("entrada");
  });

  it("reconnects and syncs when the window comes back or the network returns, only once signed in", async () => {
    const foco = vi.spyOn(document, "hasFocus");
    render(<Raiz />);
    await act(async () => {});

    foco.mockReturnValue(false);
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    expect(estadoCliente.get().focada).toBe(false);

    act(() => estadoCliente.set({ fase: "login" }));
    foco.mockReturnValue(true);
    window.dispatchEvent(new Event("focus"));
    expect(estadoCliente.get().focada).toBe(true);
    window.dispatchEvent(new Event("online"));
    expect(nucleo.religarTempoReal).toHaveBeenCalledTimes(1);
    expect(nucleo.sincronizar).not.toHaveBeenCalled();

    act(() => estadoCliente.set({ fase: "pronto" }));
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("online"));
    expect(nucleo.religarTempoReal).toHaveBeenCalledTimes(3);
    expect(nucleo.sincronizar).toHaveBeenCalledTimes(2);
  });
});
