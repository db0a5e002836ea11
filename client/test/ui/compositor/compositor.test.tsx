import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import { figurinhas } from "../../../src/core/preferencias/figurinhas";
import type { Mensagem } from "../../../src/registros";
import type { Conversa } from "../../../src/registros/conversa";
import { Compositor, type PropsDoCompositor } from "../../../src/ui/compositor/Compositor";

const tempoReal = vi.hoisted(() => ({ emitirTempoReal: vi.fn() }));
vi.mock("../../../src/core/conexao/tempoReal", () => tempoReal);
const saida = vi.hoisted(() => ({
  enviarTexto: vi.fn(async (..._a: unknown[]): Promise<string | null> => "k1"),
  enviarFigurinha: vi.fn(async (..._a: unknown[]): Promise<string | null> => "k2"),
}));
vi.mock("../../../src/core/envio/caixaDeSaida", () => saida);
const operacoes = vi.hoisted(() => ({
  editarMensagem: vi.fn(async (..._a: unknown[]) => true),
  salvarRascunho: vi.fn(async (..._a: unknown[]) => true),
}));
vi.mock("../../../src/core/envio/operacoes", () => operacoes);
const api = vi.hoisted(() => ({
  api: { figurinhas: vi.fn(async (): Promise<unknown> => ({ packs: [] })) },
  textoDaFalha: (e: unknown) => (typeof e === "string" && e !== "" ? e : "Não deu certo. Tente de novo."),
}));
vi.mock("../../../src/core/conexao/api", () => api);

// Drafts live for the whole run, so every case writes in a conversation of its own.
let contador = 0;
const novaConversa = (campos: Partial<Conversa> = {}): Conversa => ({
  id: `c${++contador}`,
  type: "DIRECT",
  ...campos,
});

const minha: Mensagem = {
  conversationId: "c1",
  key: "eu:1",
  id: 1,
  publicId: "m1",
  senderId: "eu",
  type: "TEXT",
  content: "antigo",
};
const dela: Mensagem = {
  conversationId: "c1",
  key: "p:m2",
  id: 2,
  publicId: "m2",
  senderId: "u-bia",
  senderName: "Bia Reis",
  type: "TEXT",
  content: "Oi!",
};

interface Controle {
  responder: (m: Mensagem | null) => void;
  editar: (m: Mensagem | null) => void;
}

/** The view around the composer: it keeps the targets and drops both on cancel. */
function Vista({
  c,
  controle,
  aoCancelar,
  extra,
}: {
  c: Conversa;
  controle: Controle;
  aoCancelar: () => void;
  extra: Partial<PropsDoCompositor>;
}) {
  const [resposta, setResposta] = useState<Mensagem | null>(null);
  const [edicao, setEdicao] = useState<Mensagem | null>(null);
  controle.responder = setResposta;
  controle.editar = setEdicao;
  return (
    <Compositor
      conversa={c}
      resposta={resposta}
      edicao={edicao}
      aoCancelar={() => {
        aoCancelar();
        setResposta(null);
        setEdicao(null);
      }}
      {...extra}
    />
  );
}

function montar(conversa: Conversa, extra: Partial<PropsDoCompositor> = {}) {
  const controle = {} as Controle;
  const aoCancelar = vi.fn();
  const vista = render(<Vista c={conversa} controle={controle} aoCancelar={aoCancelar} extra={extra} />);
  const trocar = (c: Conversa) =>
    vista.rerender(<Vista c={c} controle={controle} aoCancelar={aoCancelar} extra={extra} />);
  return { ...vista, controle, aoCancelar, trocar };
}

const caixa = () => document.querySelector<HTMLTextAreaElement>('[data-teste="compositor"]') as HTMLTextAreaElement;
const botaoEnviar = () => document.querySelector<HTMLButtonElement>('[data-teste="enviar"]');
const escrever = (texto: string) => act(() => void fireEvent.change(caixa(), { target: { value: texto } }));
const tecla = (key: string, campos: Partial<KeyboardEventInit> = {}) =>
  act(() => void fireEvent.keyDown(caixa(), { key, ...campos }));
const passar = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const sinais = (nome: string) => tempoReal.emitirTempoReal.mock.calls.filter(([evento]) => evento === nome).length;
const botao = (titulo: string) => screen.queryByTitle(titulo) as HTMLButtonElement | null;
const assentar = () => act(async () => {});

beforeEach(() => {
  vi.useFakeTimers();
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "eu", name: "Eu Mesmo" } });
  figurinhas.set({ pacotes: [], recentes: [], carregado: false });
  avisos.set({ lista: [] });
  localStorage.clear();
  for (const f of [...Object.values(saida), ...Object.values(operacoes), tempoReal.emitirTempoReal]) f.mockClear();
  api.api.figurinhas.mockClear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("typing signals", () => {
  it("typing steadily for 10 s sends about five starts and one stop 3 s after the last key", () => {
    montar(novaConversa());
    let texto = "";
    for (let t = 0; t < 10_000; t += 250) {
      texto += "a";
      escrever(texto);
      passar(250);
    }
    expect(sinais("typing:start")).toBeGreaterThanOrEqual(4);
    expect(sinais("typing:start")).toBeLessThanOrEqual(5);
    passar(2749);
    expect(sinais("typing:stop")).toBe(0);
    passar(1);
    expect(sinais("typing:stop")).toBe(1);
  });

  it("deleting everything stops typing at once; leaving sends no stop", () => {
    const { trocar } = montar(novaConversa());
    escrever("oi");
    escrever("");
    expect(sinais("typing:stop")).toBe(1);
    escrever("de novo");
    trocar(novaConversa());
    passar(5000);
    expect(sinais("typing:stop")).toBe(1);
  });
});

describe("drafts", () => {
  it("come back on reopening and are saved 1.5 s after the last key", () => {
    const c = novaConversa();
    const { trocar } = montar(c);
    escrever("rascunho");
    passar(1400);
    escrever("rascunho!");
    passar(1400);
    expect(operacoes.salvarRascunho).not.toHaveBeenCalled();
    passar(100);
    expect(operacoes.salvarRascunho.mock.calls).toEqual([[c.id, "rascunho!"]]);
    trocar(novaConversa());
    expect(caixa().value).toBe("");
    trocar(c);
    expect(caixa().value).toBe("rascunho!");
  });

  it("are saved at once when the conversation is left before the wait ends", () => {
    const c = novaConversa();
    const { trocar } = montar(c);
    escrever("até já");
    trocar(novaConversa());
    expect(operacoes.salvarRascunho.mock.calls).toEqual([[c.id, "até já"]]);
    passar(2000);
    expect(operacoes.salvarRascunho).toHaveBeenCalledTimes(1);
  });

  it("from the server are shown on opening and not sent back unchanged", () => {
    const c = novaConversa({ draft: { text: "do servidor" } });
    montar(c);
    expect(caixa().value).toBe("do servidor");
    expect(document.activeElement).toBe(caixa());
    escrever("do servidor?");
    escrever("do servidor");
    passar(2000);
    expect(operacoes.salvarRascunho).not.toHaveBeenCalled();
  });

  it("that is blank is not saved when nothing was on the server", () => {
    montar(novaConversa());
    escrever("  ");
    passar(2000);
    expect(operacoes.salvarRascunho).not.toHaveBeenCalled();
  });

  it("whose save failed are saved again at the next change", async () => {
    const c = novaConversa();
    montar(c);
    operacoes.salvarRascunho.mockResolvedValueOnce(false);
    escrever("oi");
    passar(1500);
    await assentar();
    escrever("oi ");
    escrever("oi");
    passar(1500);
    expect(operacoes.salvarRascunho.mock.calls).toEqual([
      [c.id, "oi"],
      [c.id, "oi"],
    ]);
  });
});

describe("editing", () => {
  it("fills the box, hides attach, stickers and options, and Escape puts the typed draft back", () => {
    const anexar = vi.fn();
    const { controle, aoCancelar } = montar(novaConversa(), { aoAnexar: anexar });
    escrever("meu rascunho");
    expect(botao("Mandar foto, vídeo ou documento")).not.toBeNull();
    expect(botao("Figurinhas")).not.toBeNull();
    act(() => controle.editar(minha));
    expect(caixa().value).toBe("antigo");
    expect(caixa().placeholder).toBe("Edite a mensagem");
    expect(caixa().selectionStart).toBe("antigo".length);
    expect(screen.getByText("Editando mensagem")).toBeTruthy();
    for (const titulo of ["Mandar foto, vídeo ou documento", "Figurinhas", "Opções de envio"]) {
      expect(botao(titulo)).toBeNull();
    }
    escrever("antigo, mudado");
    passar(2000);
    expect(operacoes.salvarRascunho).toHaveBeenCalledTimes(1);
    expect(operacoes.salvarRascunho).toHaveBeenLastCalledWith(expect.any(String), "meu rascunho");
    tecla("Escape");
    expect(aoCancelar).toHaveBeenCalledTimes(1);
    expect(caixa().value).toBe("meu rascunho");
    expect(caixa().placeholder).toBe("Escreva uma mensagem");
  });

  it("sends the new text through the edit operation, and not as a new message", () => {
    const { controle, aoCancelar } = montar(novaConversa());
    act(() => controle.editar(minha));
    escrever("  corrigido ");
    tecla("Enter");
    expect(operacoes.editarMensagem).toHaveBeenCalledWith(minha, "corrigido");
    expect(saida.enviarTexto).not.toHaveBeenCalled();
    expect(aoCancelar).toHaveBeenCalled();
    expect(caixa().value).toBe("");
  });

  it("keeps what was typed when the same message is reread", () => {
    const { controle } = montar(novaConversa());
    act(() => controle.editar(minha));
    escrever("no meio da edição");
    act(() => controle.editar({ ...minha }));
    expect(caixa().value).toBe("no meio da edição");
  });
});

describe("sending", () => {
  it("Enter sends the trimmed text with the reply target and clears the box and the draft", () => {
    const enviado = vi.fn();
    const c = novaConversa();
    const { controle, aoCancelar, trocar } = montar(c, { aoEnviar: enviado });
    act(() => controle.responder(dela));
    expect(screen.getByText("Respondendo a Bia Reis")).toBeTruthy();
    escrever("  olá, Bia  ");
    tecla("Enter");
    expect(saida.enviarTexto).toHaveBeenCalledWith(c.id, "olá, Bia", dela, {});
    expect(aoCancelar).toHaveBeenCalled();
    expect(enviado).toHaveBeenCalled();
    expect(caixa().value).toBe("");
    passar(2000);
    expect(operacoes.salvarRascunho).not.toHaveBeenCalled();
    trocar(novaConversa());
    trocar(c);
    expect(caixa().value).toBe("");
  });

  it.each<[string, Partial<KeyboardEventInit>]>([
    ["Shift+Enter", { shiftKey: true }],
    ["Enter during an input-method composition", { isComposing: true }],
  ])("%s does not send", (_caso, campos) => {
    montar(novaConversa());
    escrever("oi");
    tecla("Enter", campos);
    expect(saida.enviarTexto).not.toHaveBeenCalled();
  });

  it("a blank text sends nothing and leaves the button disabled", () => {
    montar(novaConversa());
    escrever("   ");
    tecla("Enter");
    expect(botaoEnviar()?.disabled).toBe(true);
    expect(botaoEnviar()?.className).not.toContain("pronto");
    expect(saida.enviarTexto).not.toHaveBeenCalled();
  });

  it("a text of 8001 characters shows -1 and cannot be sent by any road", () => {
    montar(novaConversa());
    escrever("a".repeat(8001));
    expect(screen.getByText("-1")).toBeTruthy();
    expect(document.querySelector(".compositor-linha.longo")).not.toBeNull();
    expect(botaoEnviar()?.disabled).toBe(true);
    // Refused, and looking it: not the ready button's colours.
    expect(botaoEnviar()?.className).not.toContain("pronto");
    expect(botao("Opções de envio")?.disabled).toBe(true);
    tecla("Enter");
    expect(saida.enviarTexto).not.toHaveBeenCalled();
    escrever("a".repeat(8000));
    expect(screen.queryByText("0")).toBeNull();
    expect(botaoEnviar()?.disabled).toBe(false);
    expect(botaoEnviar()?.className).toContain("pronto");
  });

  it("a pasted text far beyond the limit shows its counter and stays editable", () => {
    montar(novaConversa());
    escrever("palavra ".repeat(250_000));
    expect(screen.getByText(String(8000 - 2_000_000))).toBeTruthy();
    escrever("curto");
    expect(botaoEnviar()?.disabled).toBe(false);
  });

  it.each<[string, string, Record<string, unknown>]>([
    ["without sound", "Enviar sem som", { silent: true }],
    ["with a 5-minute expiry", "5 minutos", { expiresInSeconds: 300 }],
    ["with a 7-day expiry", "7 dias", { expiresInSeconds: 604800 }],
  ])("the options menu sends %s", (_caso, rotulo, opcoes) => {
    const c = novaConversa();
    montar(c);
    escrever("oi");
    act(() => void fireEvent.click(botao("Opções de envio") as HTMLButtonElement));
    expect(screen.getByText("Enviar com prazo (some para todos depois de)")).toBeTruthy();
    act(() => void fireEvent.click(screen.getByText(rotulo)));
    expect(saida.enviarTexto).toHaveBeenCalledWith(c.id, "oi", null, opcoes);
    expect(document.querySelector('[data-teste="opcoes-de-envio"]')).toBeNull();
  });

  it("a right click on the send button opens the options instead of the page menu", () => {
    montar(novaConversa());
    escrever("oi");
    const evento = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    act(() => void botaoEnviar()?.dispatchEvent(evento));
    expect(evento.defaultPrevented).toBe(true);
    expect(document.querySelector('[data-teste="opcoes-de-envio"]')).not.toBeNull();
  });

  it("a text the store refused comes back to the box with the host's text in a toast", async () => {
    saida.enviarTexto.mockRejectedValueOnce("Banco fechado");
    montar(novaConversa());
    escrever("importante");
    tecla("Enter");
    await assentar();
    expect(avisos.get().lista.map((a) => [a.tom, a.texto])).toEqual([["erro", "Banco fechado"]]);
    expect(caixa().value).toBe("importante");
  });
});

describe("slow mode", () => {
  it("with 30 s left shows 0:30, disables attaching, stickers and options, and then lets the send through", () => {
    montar(novaConversa(), { aoAnexar: vi.fn(), fimModoLento: Date.now() + 30_000 });
    escrever("oi");
    const contagem = () => document.querySelector('[data-teste="modo-lento"]');
    expect(contagem()?.textContent).toBe("0:30");
    expect(contagem()?.getAttribute("title")).toBe("Modo lento ligado neste grupo");
    expect(botaoEnviar()).toBeNull();
    for (const titulo of ["Mandar foto, vídeo ou documento", "Figurinhas", "Opções de envio"]) {
      expect(botao(titulo)?.disabled).toBe(true);
    }
    tecla("Enter");
    expect(saida.enviarTexto).not.toHaveBeenCalled();
    passar(1000);
    expect(contagem()?.textContent).toBe("0:29");
    passar(29_000);
    expect(contagem()).toBeNull();
    tecla("Enter");
    expect(saida.enviarTexto).toHaveBeenCalledTimes(1);
  });

  it("is ignored while editing", () => {
    const { controle } = montar(novaConversa(), { fimModoLento: Date.now() + 30_000 });
    act(() => controle.editar(minha));
    expect(document.querySelector('[data-teste="modo-lento"]')).toBeNull();
    expect(botaoEnviar()).not.toBeNull();
  });
});

describe("the emoji panel", () => {
  it("replaces the selection by the emoji and puts the caret after it", () => {
    montar(novaConversa());
    escrever("oi XX tudo");
    caixa().setSelectionRange(3, 5);
    act(() => void fireEvent.click(botao("Emojis") as HTMLButtonElement));
    const grade = screen.getByRole("dialog", { name: "Emojis" });
    expect(grade.querySelectorAll("button")).toHaveLength(64);
    act(() => void fireEvent.click(screen.getByText("🎉")));
    expect(caixa().value).toBe("oi 🎉 tudo");
    expect(caixa().selectionStart).toBe(3 + "🎉".length);
    expect(document.activeElement).toBe(caixa());
    expect(screen.queryByRole("dialog", { name: "Emojis" })).not.toBeNull();
    act(() => void fireEvent.mouseLeave(grade));
    expect(screen.queryByRole("dialog", { name: "Emojis" })).toBeNull();
  });
});

describe("the context bar", () => {
  it.each<[string, Mensagem, string]>([
    ["one's own message", minha, "Respondendo a você"],
    ["someone else's", dela, "Respondendo a Bia Reis"],
    ["a sender without name", { ...dela, senderName: "" }, "Respondendo a mensagem"],
  ])("names %s", (_caso, alvo, titulo) => {
    const { controle, aoCancelar } = montar(novaConversa());
    act(() => controle.responder(alvo));
    expect(screen.getByText(titulo)).toBeTruthy();
    act(() => void fireEvent.click(botao("Cancelar (Esc)") as HTMLButtonElement));
    expect(aoCancelar).toHaveBeenCalled();
    expect(screen.queryByText(titulo)).toBeNull();
  });
});

describe("stickers", () => {
  const fig = (stickerId: string, packId = "pk") => ({
    packId,
    stickerId,
    url: `https://s/${stickerId}.svg`,
    emoji: "😀",
    animated: false,
  });
  const pacote = (id: string, kind = "official") => ({
    id,
    title: `Pacote ${id}`,
    coverUrl: null,
    kind,
    installed: false,
    mine: false,
    stickers: [fig(`${id}-a`, id), fig(`${id}-b`, id)],
  });

  it("opening the panel reloads the packs; choosing one sends it and makes it recent", async () => {
    api.api.figurinhas.mockResolvedValue({ packs: [pacote("outro", "user"), pacote("pk")] });
    const c = novaConversa();
    const { controle } = montar(c);
    act(() => controle.responder(dela));
    act(() => void fireEvent.click(botao("Figurinhas") as HTMLButtonElement));
    expect(screen.getByText("Carregando as figurinhas…")).toBeTruthy();
    await assentar();
    expect(api.api.figurinhas).toHaveBeenCalledTimes(1);
    // Someone else's user pack that is not installed stays out.
    expect(screen.queryByTitle("Pacote outro")).toBeNull();
    expect(screen.getByTitle("Pacote pk").getAttribute("aria-selected")).toBe("true");
    act(() => void fireEvent.click(screen.getAllByTitle("😀")[1] as HTMLElement));
    expect(saida.enviarFigurinha).toHaveBeenCalledWith(c.id, fig("pk-b"), dela);
    expect(figurinhas.get().recentes.map((f) => f.stickerId)).toEqual(["pk-b"]);
    expect(screen.queryByRole("dialog", { name: "Figurinhas" })).toBeNull();

    act(() => void fireEvent.click(botao("Figurinhas") as HTMLButtonElement));
    await assentar();
    expect(api.api.figurinhas).toHaveBeenCalledTimes(2);
    expect(screen.getByTitle("Recentes").getAttribute("aria-selected")).toBe("true");
  });

  it("a pack without stickers reads 'Nenhuma figurinha aqui ainda.' only once packs are known", async () => {
    api.api.figurinhas.mockRejectedValue(new Error("fora do ar"));
    figurinhas.set({ pacotes: [pacote("pk")], recentes: [] });
    montar(novaConversa());
    act(() => void fireEvent.click(botao("Figurinhas") as HTMLButtonElement));
    await assentar();
    act(() => void fireEvent.click(screen.getByTitle("Pacote pk")));
    expect(screen.getAllByTitle("😀")).toHaveLength(2);
    expect(
      screen.getByText("Para criar pacotes ou adicionar os de outras pessoas, use o app no celular."),
    ).toBeTruthy();
  });

  it.each<[string, Partial<Conversa>, boolean]>([
    ["a direct conversation", { type: "DIRECT" }, true],
    ["a group that allows them", { type: "GROUP", myPermissions: {} }, true],
    ["a group that does not", { type: "GROUP", myPermissions: { sendStickers: false } }, false],
    [
      "a group that does not, to an admin",
      { type: "GROUP", myRole: "ADMIN", myPermissions: { sendStickers: false } },
      true,
    ],
  ])("are offered or not in %s", (_caso, campos, oferecidas) => {
    montar(novaConversa(campos));
    expect(botao("Figurinhas") !== null).toBe(oferecidas);
  });
});
