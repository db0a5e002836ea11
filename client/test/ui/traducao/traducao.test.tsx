// The translate action and block over the real translation core, REST client and local storage.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { CHAVE_DO_IDIOMA, escolherIdioma, traducoes } from "../../../src/core/preferencias/traducao";
import type { Mensagem } from "../../../src/registros";
import { BlocoDaTraducao } from "../../../src/ui/traducao/BlocoDaTraducao";
import { BotaoTraduzir } from "../../../src/ui/traducao/BotaoTraduzir";
import { useTraducao } from "../../../src/ui/traducao/useTraducao";
import { host } from "../../core/hostFalso";
import { entrar, instalarRest, pedidosPara, rest } from "../../core/restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../../core/hostFalso")).transporteFalso);

const m1: Mensagem = { conversationId: "c1", key: "p:m1", id: 1, type: "TEXT", content: "Bom dia" };
const m2: Mensagem = { conversationId: "c1", key: "p:m2", id: 2, type: "TEXT", content: "Boa noite" };

/** A stand-in bubble: the body shows the translation instead of the original while it is on. */
function Bolha({ mensagem }: { mensagem: Mensagem }) {
  const { texto } = useTraducao(mensagem);
  return (
    <div data-bolha={String(mensagem.key)}>
      <p className="corpo">{texto ?? String(mensagem.content)}</p>
      <BlocoDaTraducao mensagem={mensagem} />
      <BotaoTraduzir mensagem={mensagem} />
    </div>
  );
}

const bolha = (m: Mensagem) => document.querySelector(`[data-bolha="${String(m.key)}"]`) as HTMLElement;
const botaoDe = (m: Mensagem) => bolha(m).querySelector<HTMLButtonElement>('[data-teste="traduzir"]');
const corpoDe = (m: Mensagem) => bolha(m).querySelector(".corpo")?.textContent;
const assentar = () => act(async () => {});

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  localStorage.clear();
  localStorage.setItem(CHAVE_DO_IDIOMA, "en");
  traducoes.set({ ligada: true, idiomas: [], abertas: {}, traduzindo: {} });
  avisos.set({ lista: [] });
});
afterEach(cleanup);

describe("the translate action", () => {
  it.each<[string, boolean | null, Mensagem]>([
    ["availability is unknown", null, m1],
    ["translation is off", false, m1],
    [
      "the message has no text to translate",
      true,
      { conversationId: "c1", key: "p:s", type: "STICKER", content: "{}" },
    ],
  ])("is not offered while %s", (_caso, ligada, mensagem) => {
    traducoes.set({ ligada });
    render(<Bolha mensagem={mensagem} />);
    expect(botaoDe(mensagem)).toBeNull();
  });

  it("translates, spins while asking, shows the block and goes back to the original", async () => {
    let responder: (r: { status: number; body: unknown }) => void = () => {};
    rest.responder = () => new Promise((r) => (responder = r));
    render(<Bolha mensagem={m1} />);
    expect(botaoDe(m1)?.title).toBe("Traduzir");
    act(() => void fireEvent.click(botaoDe(m1) as HTMLButtonElement));
    expect(botaoDe(m1)?.disabled).toBe(true);
    expect(botaoDe(m1)?.querySelector(".traducao-girando")).not.toBeNull();
    await vi.waitFor(() => expect(pedidosPara("/v1/translate")).toHaveLength(1));
    await act(async () => responder({ status: 200, body: { text: "Good morning", from: "pt", to: "en" } }));
    expect(corpoDe(m1)).toBe("Good morning");
    expect(bolha(m1).querySelector('[data-teste="traducao"]')?.textContent).toContain(" Traduzido do PT");
    expect(botaoDe(m1)?.title).toBe("Ver original");
    act(() => void fireEvent.click(screen.getByText("Ver original", { selector: "button" })));
    expect(corpoDe(m1)).toBe("Bom dia");
    expect(bolha(m1).querySelector('[data-teste="traducao"]')).toBeNull();
    // Again: from the cache, and the action closes it this time.
    act(() => void fireEvent.click(botaoDe(m1) as HTMLButtonElement));
    await assentar();
    expect(corpoDe(m1)).toBe("Good morning");
    act(() => void fireEvent.click(botaoDe(m1) as HTMLButtonElement));
    expect(corpoDe(m1)).toBe("Bom dia");
    expect(pedidosPara("/v1/translate")).toHaveLength(1);
  });

  it("closes the shown translations when the language changes", async () => {
    rest.responder = () => ({ status: 200, body: { text: "Good morning", from: "pt", to: "en" } });
    render(<Bolha mensagem={m1} />);
    act(() => void fireEvent.click(botaoDe(m1) as HTMLButtonElement));
    await assentar();
    expect(corpoDe(m1)).toBe("Good morning");
    act(() => escolherIdioma("es"));
    expect(corpoDe(m1)).toBe("Bom dia");
  });

  it("disappears from every bubble once the server says translation is unavailable", async () => {
    rest.responder = () => ({ status: 503, body: { error: { code: "FEATURE_UNAVAILABLE", message: "x" } } });
    render(
      <>
        <Bolha mensagem={m1} />
        <Bolha mensagem={m2} />
      </>,
    );
    act(() => void fireEvent.click(botaoDe(m1) as HTMLButtonElement));
    await assentar();
    expect(botaoDe(m1)).toBeNull();
    expect(botaoDe(m2)).toBeNull();
    expect(avisos.get().lista.map((a) => [a.tom, a.texto])).toEqual([
      ["erro", "A tradução não está disponível agora."],
    ]);
  });
});
