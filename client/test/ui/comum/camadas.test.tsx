import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { abrirCamada, type Nivel, useCamada } from "../../../src/ui/comum/camadas";

const tiradas: (() => void)[] = [];
afterEach(() => {
  for (const tirar of tiradas.splice(0)) tirar();
  cleanup();
  document.body.innerHTML = "";
});

/** Opens the layers in order; answers who was closed, in the order they were. */
function abrir(...niveis: (Nivel | [Nivel, Element])[]) {
  const fechadas: string[] = [];
  niveis.forEach((n, i) => {
    const [nivel, proprio] = Array.isArray(n) ? n : [n, undefined];
    const nome = `${nivel}${i}`;
    tiradas.push(abrirCamada(nivel, { fechar: () => fechadas.push(nome), dentro: () => [proprio] }));
  });
  return fechadas;
}

const esc = (alvo: EventTarget = window) => {
  const evento = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
  alvo.dispatchEvent(evento);
  return evento;
};

describe("one Escape", () => {
  it.each<[string, Nivel[], string]>([
    ["a menu over a viewer", ["visor", "menu"], "menu1"],
    ["a viewer over the dialog it was opened from", ["dialogo", "visor"], "visor1"],
    ["a dialog over the info panel", ["painel", "dialogo"], "dialogo1"],
    ["the info panel over a typed search", ["busca", "painel"], "painel1"],
    ["a search alone", ["busca"], "busca0"],
    ["the later of two dialogs", ["dialogo", "dialogo"], "dialogo1"],
    // Opened first and still above: kinds rank before opening order.
    ["a viewer opened before the info panel", ["visor", "painel"], "visor0"],
  ])("closes only the topmost layer: %s", (_caso, niveis, esperada) => {
    const fechadas = abrir(...niveis);
    const lado = vi.fn();
    window.addEventListener("keydown", lado);
    const evento = esc();
    window.removeEventListener("keydown", lado);
    expect(fechadas).toEqual([esperada]);
    // Stopped where it was taken: the frame, which would close the conversation, never hears it.
    expect(lado).not.toHaveBeenCalled();
    expect(evento.defaultPrevented).toBe(true);
  });

  it("leaves the key alone when no layer is open", () => {
    expect(esc().defaultPrevented).toBe(false);
  });

  it("typed in the composer, belongs to the composer over the panel and the search, not over a popover", () => {
    const compositor = document.body.appendChild(document.createElement("textarea"));
    const busca = document.body.appendChild(document.createElement("input"));
    const fechadas = abrir(["busca", busca], "painel");
    expect(esc(compositor).defaultPrevented).toBe(false);
    expect(fechadas).toEqual([]);
    // The search's own field: the panel lets it through, the search takes it.
    esc(busca);
    expect(fechadas).toEqual(["busca0"]);
    const mais = abrir("menu");
    esc(compositor);
    expect(mais).toEqual(["menu0"]);
  });
});

describe("a popover", () => {
  it("closes when any other layer opens over it, and the layers that are not popovers stay", () => {
    const abertas = abrir("painel", "menu");
    expect(abertas).toEqual([]);
    tiradas.push(abrirCamada("dialogo", { fechar: () => abertas.push("dialogo") }));
    expect(abertas).toEqual(["menu1"]);
  });

  it("closes on a press outside it and on a resize, not on a press inside it or on its toggle", () => {
    const caixa = document.body.appendChild(document.createElement("div"));
    const dentro = caixa.appendChild(document.createElement("button"));
    const fora = document.body.appendChild(document.createElement("p"));
    const fechadas = abrir(["menu", caixa], "dialogo");
    // The dialog opened over it already closed it once; count from here.
    fechadas.length = 0;
    fireEvent.mouseDown(dentro);
    expect(fechadas).toEqual([]);
    fireEvent.mouseDown(fora);
    fireEvent(window, new Event("resize"));
    expect(fechadas).toEqual(["menu0", "menu0"]);
  });
});

function Menu({ aoFechar }: { aoFechar: () => void }) {
  const [aberto, setAberto] = useState(true);
  const botao = useRef<HTMLButtonElement>(null);
  useCamada(
    "menu",
    aberto,
    () => {
      aoFechar();
      setAberto(false);
    },
    [botao],
  );
  return (
    <button ref={botao} type="button" onClick={() => setAberto((a) => !a)}>
      {aberto ? "aberto" : "fechado"}
    </button>
  );
}

describe("useCamada", () => {
  it("registers while open and leaves the stack on close, so a later Escape passes by", () => {
    const aoFechar = vi.fn();
    const { getByRole } = render(<Menu aoFechar={aoFechar} />);
    act(() => {
      esc();
    });
    expect(getByRole("button").textContent).toBe("fechado");
    act(() => {
      expect(esc().defaultPrevented).toBe(false);
    });
    expect(aoFechar).toHaveBeenCalledTimes(1);
    // Its own toggle opens it again without the press closing it first.
    fireEvent.mouseDown(getByRole("button"));
    fireEvent.click(getByRole("button"));
    expect(getByRole("button").textContent).toBe("aberto");
  });
});

const tab = (shift = false) => {
  const evento = new KeyboardEvent("keydown", { key: "Tab", shiftKey: shift, bubbles: true, cancelable: true });
  (document.activeElement ?? window).dispatchEvent(evento);
  return evento;
};

function botoes(pai: Element, ...nomes: string[]): HTMLButtonElement[] {
  return nomes.map((n) => {
    const b = pai.appendChild(document.createElement("button"));
    b.textContent = n;
    return b;
  });
}

describe("the keyboard in a layer", () => {
  it.each<[string, Nivel, boolean]>([
    ["a dialog", "dialogo", true],
    ["a viewer", "visor", true],
    ["a menu", "menu", true],
    // The panel sits beside the conversation: Tab walks out of it.
    ["the info panel", "painel", false],
  ])("Tab turns round inside %s while it is the topmost: %s", (_caso, nivel, prende) => {
    const [fora] = botoes(document.body, "fora");
    const caixa = document.body.appendChild(document.createElement("div"));
    const [primeiro, , ultimo] = botoes(caixa, "um", "dois", "tres");
    fora?.focus();
    abrir([nivel, caixa]);
    // From outside, Tab enters the layer.
    expect(tab().defaultPrevented).toBe(prende);
    if (!prende) return;
    expect(document.activeElement).toBe(primeiro);
    // Between the ends the page moves the focus itself; at the ends it turns round.
    expect(tab().defaultPrevented).toBe(false);
    ultimo?.focus();
    tab();
    expect(document.activeElement).toBe(primeiro);
    tab(true);
    expect(document.activeElement).toBe(ultimo);
  });

  it("gives the keyboard back to its opener when it closes, unless a press outside gave it elsewhere", async () => {
    const [abridor, outro] = botoes(document.body, "abridor", "outro");
    const caixa = document.body.appendChild(document.createElement("div"));
    const [dentro] = botoes(caixa, "dentro");
    abridor?.focus();
    const tirar = abrirCamada("dialogo", { fechar: () => {}, dentro: () => [caixa] });
    dentro?.focus();
    tirar();
    caixa.remove();
    await Promise.resolve();
    expect(document.activeElement).toBe(abridor);

    const caixa2 = document.body.appendChild(document.createElement("div"));
    const [dentro2] = botoes(caixa2, "dentro");
    const tirar2 = abrirCamada("menu", { fechar: () => {}, dentro: () => [caixa2] });
    dentro2?.focus();
    outro?.focus();
    tirar2();
    await Promise.resolve();
    expect(document.activeElement).toBe(outro);
  });

  it("takes as opener what held the keyboard before a field inside the layer took it first", async () => {
    const [abridor] = botoes(document.body, "abridor");
    abridor?.focus();
    const caixa = document.body.appendChild(document.createElement("div"));
    const campo = caixa.appendChild(document.createElement("input"));
    campo.focus();
    const tirar = abrirCamada("dialogo", { fechar: () => {}, dentro: () => [caixa] });
    tirar();
    caixa.remove();
    await Promise.resolve();
    expect(document.activeElement).toBe(abridor);
  });
});

describe("a menu's toggle", () => {
  it("is the opener it gives the keyboard back to, though it is one of the menu's own elements", async () => {
    const [antes] = botoes(document.body, "antes");
    const ancora = document.body.appendChild(document.createElement("span"));
    const [botao] = botoes(ancora, "Mais opções");
    antes?.focus();
    botao?.focus();
    const caixa = ancora.appendChild(document.createElement("div"));
    const [escolha] = botoes(caixa, "escolha");
    const tirar = abrirCamada("menu", { fechar: () => {}, dentro: () => [ancora] });
    escolha?.focus();
    caixa.remove();
    tirar();
    await Promise.resolve();
    expect(document.activeElement).toBe(botao);
  });
});
