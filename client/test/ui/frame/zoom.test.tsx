// The window's zoom keys over the real toasts, with the host's zoom command answered in memory.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { useZoomDaJanela } from "../../../src/ui/frame/zoom";

const host = vi.hoisted(() => ({ nivel: 100, mudarZoom: vi.fn() }));
vi.mock("../../../src/host/comandos", () => ({ mudarZoom: host.mudarZoom }));

const PASSOS = [80, 90, 100, 110, 120, 133, 150, 175, 200];

function ComZoom() {
  useZoomDaJanela();
  return <textarea data-teste="campo" />;
}

const textosDosAvisos = () => avisos.get().lista.map((a) => a.texto);
const campo = () => document.querySelector('[data-teste="campo"]') as HTMLElement;

beforeEach(() => {
  host.nivel = 100;
  host.mudarZoom.mockReset();
  host.mudarZoom.mockImplementation(async (sentido: number) => {
    const i = PASSOS.indexOf(host.nivel);
    host.nivel = sentido === 0 ? 100 : (PASSOS[Math.min(PASSOS.length - 1, Math.max(0, i + sentido))] ?? 100);
    return host.nivel;
  });
  avisos.set({ lista: [] });
  render(<ComZoom />);
});
afterEach(cleanup);

describe("the zoom keys", () => {
  it.each([
    ["Ctrl+=", { key: "=", ctrlKey: true }, 1],
    ["Ctrl++", { key: "+", ctrlKey: true, shiftKey: true }, 1],
    ["Ctrl+-", { key: "-", ctrlKey: true }, -1],
    ["Ctrl+0", { key: "0", code: "Digit0", ctrlKey: true }, 0],
    ["Ctrl+0 on a layout where 0 needs Shift", { key: "à", code: "Digit0", ctrlKey: true, shiftKey: true }, 0],
  ])("%s asks the host for one step and keeps the key from the page", async (_nome, tecla, sentido) => {
    const depois = vi.fn();
    window.addEventListener("keydown", depois);
    fireEvent.keyDown(campo(), tecla);
    window.removeEventListener("keydown", depois);
    await act(async () => {});
    expect(host.mudarZoom.mock.calls).toEqual([[sentido]]);
    expect(depois).not.toHaveBeenCalled();
  });

  it.each([
    ["+ alone (the viewer's)", { key: "+" }],
    ["0 alone", { key: "0", code: "Digit0" }],
    ["Ctrl+Alt+=", { key: "=", ctrlKey: true, altKey: true }],
    ["Ctrl+K", { key: "k", ctrlKey: true }],
  ])("%s is no zoom key and goes on to the page", async (_nome, tecla) => {
    const depois = vi.fn();
    window.addEventListener("keydown", depois);
    fireEvent.keyDown(campo(), tecla);
    window.removeEventListener("keydown", depois);
    await act(async () => {});
    expect(host.mudarZoom).not.toHaveBeenCalled();
    expect(depois).toHaveBeenCalledTimes(1);
  });

  it("shows the level in one toast that each step replaces, and the host's refusal as an error", async () => {
    fireEvent.keyDown(campo(), { key: "=", ctrlKey: true });
    await act(async () => {});
    expect(textosDosAvisos()).toEqual(["Zoom: 110%"]);
    fireEvent.keyDown(campo(), { key: "=", ctrlKey: true });
    await act(async () => {});
    expect(textosDosAvisos()).toEqual(["Zoom: 120%"]);

    host.mudarZoom.mockRejectedValueOnce("Disco cheio");
    fireEvent.keyDown(campo(), { key: "-", ctrlKey: true });
    await act(async () => {});
    expect(avisos.get().lista.map((a) => `${a.tom}: ${a.texto}`)).toEqual(["info: Zoom: 120%", "erro: Disco cheio"]);
  });
});
