import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useCallback, useState } from "react";
import { flushSync } from "react-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisar, avisos, descartarAviso } from "../../../src/core/alertas/avisos";
import { Avatar, iniciais } from "../../../src/ui/comum/Avatar";
import { Modal } from "../../../src/ui/comum/Modal";
import { Avisos } from "../../../src/ui/frame/Avisos";

afterEach(() => {
  cleanup();
  for (const a of avisos.get().lista) descartarAviso(a.id);
  vi.useRealTimers();
});

describe("the toasts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const textos = () => Array.from(document.querySelectorAll(".aviso-texto"), (e) => e.textContent);

  it("show at most four: a fifth pushes out the oldest", () => {
    render(<Avisos />);
    act(() => {
      for (const n of [1, 2, 3, 4, 5]) avisar("info", `aviso ${n}`);
    });
    expect(textos()).toEqual(["aviso 2", "aviso 3", "aviso 4", "aviso 5"]);
    expect(screen.getByRole("status").getAttribute("aria-live")).toBe("polite");
  });

  it("leave after their duration or on a click", () => {
    render(<Avisos />);
    act(() => {
      avisar("ok", "Salvo.", 5000);
      avisar("erro", "Falhou", 9000);
    });
    act(() => vi.advanceTimersByTime(5000));
    expect(textos()).toEqual(["Falhou"]);
    fireEvent.click(screen.getByText("Falhou"));
    expect(textos()).toEqual([]);
  });

  it("run the action and leave when its button is clicked, without counting as a click on the toast", () => {
    const fazer = vi.fn();
    const cliqueNoAviso = vi.fn();
    render(
      // biome-ignore lint/a11y/noStaticElementInteractions: only watches where the click goes
      // biome-ignore lint/a11y/useKeyWithClickEvents: same as above
      <div onClick={cliqueNoAviso}>
        <Avisos />
      </div>,
    );
    act(() => {
      avisar("info", "Mensagem apagada", 4200, { rotulo: "Desfazer", fazer });
    });
    fireEvent.click(screen.getByRole("button", { name: "Desfazer" }));
    expect(fazer).toHaveBeenCalledTimes(1);
    expect(cliqueNoAviso).not.toHaveBeenCalled();
    expect(textos()).toEqual([]);
  });
});

describe("the avatar", () => {
  it.each([
    ["Ana", "A"],
    ["ana souza", "AS"],
    ["  Maria  da   Silva ", "MS"],
    ["", "?"],
    ["   ", "?"],
    ["élio ônix", "ÉÔ"],
    // Words that start with no letter or digit are no initials.
    ["Família Costa 🏡", "FC"],
    ["🏡 Família Costa", "FC"],
    ["Família 🏡", "F"],
    ["Ana - Souza", "AS"],
    ["(Clube) do Livro!", "DL"],
    ["Turma 2024", "T2"],
    ["3º ano B", "3B"],
    ["1\uFE0F\u20E3 Turma", "1T"],
    ["e\u0301lio", "É"],
    ["Ñandu", "Ñ"],
    ["Zoë Æsir", "ZÆ"],
    // Nothing but such words: the first letter anywhere, else "?".
    ["(Ana)", "A"],
    ["🏡 🎉", "?"],
    ["🏡", "?"],
    ["...", "?"],
  ])("of %j shows the initials %j", (nome, esperado) => {
    expect(iniciais(nome)).toBe(esperado);
  });

  it('of an empty name is "?" on the colour computed from "?"', () => {
    // "?" is code unit 63: 63 mod 9973 = 63, and 63 mod 7 = 0, the first colour of the palette.
    const { container } = render(<Avatar nome="" />);
    const circulo = container.querySelector(".avatar") as HTMLElement;
    expect(circulo.textContent).toBe("?");
    expect(circulo.style.background.toLowerCase()).toMatch(/#5aa0dc|rgb\(90, 160, 220\)/);
  });

  it("falls back to the initials when the picture fails, and tries a new address again", () => {
    const { container, rerender } = render(<Avatar nome="Bruno Lima" url="asset://a.png" />);
    fireEvent.error(container.querySelector("img") as HTMLImageElement);
    expect(container.querySelector("img")).toBeNull();
    expect(container.textContent).toBe("BL");
    rerender(<Avatar nome="Bruno Lima" url="asset://b.png" />);
    expect(container.querySelector("img")?.getAttribute("src")).toBe("asset://b.png");
  });

  it("draws the group icon for a group without a name, and the online dot at a quarter of the size", () => {
    const { container } = render(<Avatar nome="" grupo online tamanho={30} />);
    expect(container.querySelector("svg")).not.toBeNull();
    expect(container.textContent).toBe("");
    const ponto = container.querySelector(".avatar-online") as HTMLElement;
    expect(ponto.style.width).toBe("10px");
  });
});

describe("the modal shell", () => {
  it("closes only through onFechar: backdrop press, Escape and the close button, not a press inside", () => {
    const fechar = vi.fn();
    render(
      <Modal titulo="Nova conversa" onFechar={fechar}>
        <p>conteúdo</p>
      </Modal>,
    );
    const dialogo = screen.getByRole("dialog", { name: "Nova conversa" });
    fireEvent.mouseDown(screen.getByText("conteúdo"));
    expect(fechar).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialogo.parentElement as Element);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByTitle("Fechar (Esc)"));
    expect(fechar).toHaveBeenCalledTimes(3);
  });
});

// The settings dialog with the exception editor over it, as the page renders them: siblings, the upper one last.
// The editor's close drops it at once, as the browser's microtask between two listeners of one key would.
function Pilha({ fecharBase }: { fecharBase: () => void }) {
  const [editor, setEditor] = useState(true);
  const [, setVoltas] = useState(0);
  const fecharEditor = useCallback(() => flushSync(() => setEditor(false)), []);
  return (
    <>
      <Modal
        titulo="Configurações"
        onFechar={() => {
          fecharBase();
          setVoltas((v) => v + 1);
        }}
      >
        <button type="button" onClick={() => setVoltas((v) => v + 1)}>
          redesenhar
        </button>
      </Modal>
      {editor && (
        <Modal titulo="Sempre permitir" onFechar={fecharEditor}>
          <p>lista</p>
        </Modal>
      )}
    </>
  );
}

describe("one Escape over stacked dialogs", () => {
  it.each([
    ["the lower dialog listening first", false],
    // A re-render gives only the lower dialog a new close function, which puts its listener after the upper one's.
    ["the lower dialog listening last", true],
  ])("closes only the topmost, with %s", (_caso, redesenhar) => {
    const fecharBase = vi.fn();
    render(<Pilha fecharBase={fecharBase} />);
    if (redesenhar) fireEvent.click(screen.getByText("redesenhar"));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Sempre permitir" })).toBeNull();
    expect(fecharBase).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(fecharBase).toHaveBeenCalledTimes(1);
  });
});
