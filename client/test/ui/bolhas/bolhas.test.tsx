import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import { traducoes } from "../../../src/core/preferencias/traducao";
import type { Mensagem, Registro } from "../../../src/registros";
import { Bolha } from "../../../src/ui/bolhas/Bolha";
import type { PropsDaBolha } from "../../../src/ui/bolhas/tipos";

const host = vi.hoisted(() => ({ abrirArquivo: vi.fn(async (..._a: unknown[]): Promise<unknown> => null) }));
vi.mock("../../../src/host/comandos", () => host);
vi.mock("../../../src/host/servicos", () => ({ abrirEndereco: vi.fn(async () => null) }));
vi.mock("../../../src/core/envio/operacoes", () => ({ abrirUmaVez: vi.fn(async () => null) }));

const mensagem = (campos: Registro = {}): Mensagem => ({
  conversationId: "c1",
  key: "bia:1",
  id: 7,
  publicId: "p7",
  senderId: "bia",
  senderName: "Bia Lima",
  type: "TEXT",
  content: "oi",
  createdAt: "2026-03-01T15:04:00.000Z",
  reactions: [],
  attachments: [],
  ...campos,
});

const foto = (id: string): Registro => ({ id, type: "IMAGE", url: `https://m/${id}`, mimeType: "image/jpeg" });

function desenhar(campos: Partial<PropsDaBolha> = {}) {
  const props: PropsDaBolha = {
    mensagem: mensagem(),
    eu: "eu",
    emGrupo: true,
    inicio: true,
    status: null,
    podeEditar: false,
    podeApagarParaTodos: false,
    destaque: false,
    nomes: [],
    canal: false,
    reacoes: null,
    midia: {},
    aoAgir: vi.fn(),
    aoReagir: vi.fn(),
    aoPular: vi.fn(),
    aoBotao: vi.fn(),
    ...campos,
  };
  return { ...render(<Bolha {...props} />), props };
}

const bolha = () => document.querySelector(".bolha") as HTMLElement;

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "eu", name: "Ana" } });
  avisos.set({ lista: [] });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("media", () => {
  it("floats the time over a photo without caption, and under the caption with one", () => {
    desenhar({ mensagem: mensagem({ type: "IMAGE", content: "", attachments: [foto("a")] }) });
    expect(bolha().classList.contains("so-midia")).toBe(true);
    cleanup();
    desenhar({ mensagem: mensagem({ type: "IMAGE", content: "praia", attachments: [foto("a")] }) });
    expect(bolha().classList.contains("so-midia")).toBe(false);
    const corpo = bolha().querySelector(".corpo");
    expect(corpo?.firstChild?.textContent).toBe("praia");
    expect(corpo?.lastElementChild?.classList.contains("espaco")).toBe(true);
  });

  it("draws only four of six photos, in a two-column grid", () => {
    const anexos = ["a", "b", "c", "d", "e", "f"].map(foto);
    desenhar({ mensagem: mensagem({ type: "IMAGE", content: "", attachments: anexos }) });
    expect(document.querySelector(".anexos")?.classList.contains("anexos-4")).toBe(true);
    expect(document.querySelectorAll(".midia")).toHaveLength(4);
  });

  it("shows the cached file before the server's address", () => {
    desenhar({
      mensagem: mensagem({ type: "IMAGE", content: "", attachments: [foto("a")] }),
      midia: { a: { arquivo: "/dados/midia/chat-u/a b.jpg", miniatura: null } },
    });
    expect(document.querySelector(".midia img")?.getAttribute("src")).toBe(
      "asset://localhost/dados/midia/chat-u/a%20b.jpg",
    );
  });

  it("turns a picture that fails to load into its missing text", () => {
    desenhar({ mensagem: mensagem({ type: "IMAGE", content: "", attachments: [foto("a")] }) });
    fireEvent.error(document.querySelector(".midia img") as Element);
    expect(bolha().textContent).toContain("📷 Foto não está mais disponível");
  });

  it("shows a voice note's stored length at once, loads nothing before play, and then shows the position", () => {
    const audio = { id: "v1", type: "AUDIO", url: "https://m/v1", mimeType: "audio/ogg", durationMs: 47_000 };
    desenhar({ mensagem: mensagem({ type: "AUDIO", content: "", attachments: [audio] }) });
    const caixa = document.querySelector(".audio") as HTMLElement;
    const elemento = caixa.querySelector("audio") as HTMLAudioElement;
    expect(caixa.textContent).toBe("0:47");
    expect(elemento.getAttribute("preload")).toBe("none");
    expect(elemento.hasAttribute("controls")).toBe(false);
    expect(screen.getByRole("slider", { name: "Posição" }).getAttribute("max")).toBe("47000");

    fireEvent.play(elemento);
    expect(screen.getByRole("button", { name: "Pausar" })).toBeTruthy();
    Object.defineProperty(elemento, "currentTime", { configurable: true, value: 12.4 });
    fireEvent.timeUpdate(elemento);
    expect(caixa.textContent).toBe("0:12");
    fireEvent.ended(elemento);
    expect(screen.getByRole("button", { name: "Tocar" })).toBeTruthy();
    expect(caixa.textContent).toBe("0:47");
  });

  it("opens a document through the host and shows the host's refusal", async () => {
    host.abrirArquivo.mockRejectedValueOnce("Não deu para gravar o arquivo: cheio");
    const doc = { id: "d1", type: "DOCUMENT", url: "https://m/d1", mimeType: "application/pdf" };
    desenhar({ mensagem: mensagem({ type: "DOCUMENT", content: "", attachments: [doc] }) });
    expect(document.querySelector(".documento-selo")?.textContent).toBe("DOC");
    await act(async () => fireEvent.click(screen.getByTitle("Abrir")));
    expect(host.abrirArquivo).toHaveBeenCalledWith("https://m/d1", null, "documento.pdf", "d1");
    expect(avisos.get().lista.at(-1)?.texto).toBe("Não deu para gravar o arquivo: cheio");
  });
});

// The time line lies over the end of the text; the text keeps room for it with an unseen copy of its marks. Layout
// is not measured here, so what is checked is that the copy holds exactly what the line shows, whatever that is.
describe("spoilers", () => {
  it("hides each phrase of a text behind its own bar, named without giving it away; one click or key reveals them all", () => {
    // What is above the page's root hears a click only when the bar let it go on.
    const aoClicarAcima = vi.fn();
    document.addEventListener("click", aoClicarAcima);
    desenhar({ mensagem: mensagem({ content: "o fim: ||o mordomo|| e ||a herança|| também" }) });
    const barras = screen.getAllByRole("button", { name: "Mostrar o texto oculto" });
    expect(barras).toHaveLength(2);
    expect(barras.map((b) => [b.className, b.title, b.tabIndex])).toEqual([
      ["spoiler-texto", "Mostrar", 0],
      ["spoiler-texto", "Mostrar", 0],
    ]);
    fireEvent.click(barras[1] as HTMLElement);
    expect(document.querySelector(".spoiler-texto")).toBeNull();
    expect(bolha().querySelector(".corpo")?.textContent).toContain("o fim: o mordomo e a herança também");
    expect(aoClicarAcima).not.toHaveBeenCalled();
    document.removeEventListener("click", aoClicarAcima);

    cleanup();
    desenhar({ mensagem: mensagem({ content: "||*segredo*||" }) });
    const barra = screen.getByRole("button", { name: "Mostrar o texto oculto" });
    expect(barra.className).toBe("spoiler-texto f-negrito");
    fireEvent.keyDown(barra, { key: "Enter" });
    expect(document.querySelector(".spoiler-texto")).toBeNull();
  });

  it("blurs a media spoiler's tiles inside their own clip until the click, and remembers the reveal", () => {
    const spoiler = mensagem({
      key: "bia:spoiler",
      type: "IMAGE",
      content: "adivinha",
      spoiler: true,
      attachments: [foto("a")],
    });
    desenhar({ mensagem: spoiler });
    const caixa = document.querySelector(".spoiler-midia");
    expect(caixa?.querySelector(".anexos")).not.toBeNull();
    // The caption lies outside the blurred box.
    expect(caixa?.contains(bolha().querySelector(".corpo"))).toBe(false);
    fireEvent.click(screen.getByTitle("Mostrar"));
    expect(document.querySelector(".spoiler-midia")).toBeNull();
    cleanup();
    desenhar({ mensagem: spoiler });
    expect(document.querySelector(".spoiler-midia")).toBeNull();
  });
});

describe("the room a text keeps for its time line", () => {
  const marcas = (e: Element | null | undefined) => ({
    texto: e?.textContent ?? null,
    icones: e?.querySelectorAll("svg").length ?? -1,
  });

  it.each<[string, Partial<PropsDaBolha>]>([
    ["a direct message", { emGrupo: false }],
    ["the user's own message, read", { mensagem: mensagem({ senderId: "eu" }), status: "READ" }],
    [
      "a channel post with its signature and views",
      { canal: true, mensagem: mensagem({ authorSignature: "Larissa Carvalho da Silva", views: 1234 }) },
    ],
    [
      "a group message edited, silent, temporary and automatic",
      {
        mensagem: mensagem({
          editedAt: "2026-03-01T15:05:00Z",
          silent: true,
          expiresAt: "2026-03-02T15:04:00Z",
          meta: { template: { name: "boas_vindas" } },
        }),
      },
    ],
    [
      "an own channel post pending, with its signature",
      {
        canal: true,
        mensagem: mensagem({ senderId: "eu", id: null, authorSignature: "Ana", views: 0 }),
        status: "PENDING",
      },
    ],
  ])("for %s, holds the same marks as the line, unseen and unread", (_caso, campos) => {
    desenhar(campos);
    const tempo = bolha().querySelector(":scope > .tempo");
    const espaco = bolha().querySelector(".corpo > .espaco:last-child");
    expect(espaco).not.toBeNull();
    expect(marcas(espaco)).toEqual(marcas(tempo));
    expect(espaco?.getAttribute("aria-hidden")).toBe("true");
    // Tooltips and test marks belong to the line only: the copy must not answer a pointer or a query twice.
    expect(espaco?.querySelector("[title], [data-teste]")).toBeNull();
  });

  it("follows the channel's live view count, as the line does", () => {
    estadoCliente.set({ vistas: { "7": 40 } });
    desenhar({ canal: true, mensagem: mensagem({ views: 3 }) });
    expect(bolha().querySelector(".corpo > .espaco")?.textContent).toContain("40");
    expect(bolha().querySelector(".corpo > .espaco")?.textContent).toBe(bolha().querySelector(".tempo")?.textContent);
  });

  it("ends a shown translation too, which is then the bubble's last text", () => {
    traducoes.set({ abertas: { "bia:1": { text: "hi", from: "pt", to: "en" } } });
    try {
      desenhar({ canal: true, mensagem: mensagem({ authorSignature: "Larissa", views: 2 }) });
      const traduzido = bolha().querySelector(".traducao-texto");
      expect(traduzido?.lastElementChild?.classList.contains("espaco")).toBe(true);
      expect(traduzido?.lastElementChild?.textContent).toBe(bolha().querySelector(".tempo")?.textContent);
    } finally {
      traducoes.set({ abertas: {} });
    }
  });

  it.each<[string, Registro]>([
    ["a deleted message", { deletedAt: "2026-03-01T15:05:00Z" }],
    ["a photo without caption", { type: "IMAGE", content: "", attachments: [foto("a")] }],
    ["a poll", { type: "POLL", content: JSON.stringify({ question: "?", options: [] }) }],
  ])("is absent from %s, whose time line has a line of its own", (_caso, campos) => {
    desenhar({ mensagem: mensagem(campos) });
    expect(bolha().querySelector(".espaco")).toBeNull();
    expect(bolha().querySelector(".tempo")).not.toBeNull();
  });
});

describe("a deleted message", () => {
  it("shows its notice and the hour only: no chips, no actions, no quote", () => {
    desenhar({
      mensagem: mensagem({
        senderId: "eu",
        deletedAt: "2026-03-01T15:05:00Z",
        editedAt: "2026-03-01T15:04:30Z",
        replyTo: { id: 3, senderName: "Bia", preview: "antes" },
        reactions: [{ reaction: "👍", count: 2, userIds: ["bia", "caio"] }],
      }),
      status: "READ",
    });
    expect(bolha().textContent).toContain("Você apagou esta mensagem");
    expect(document.querySelector(".tempo")?.textContent).toBe("12:04");
    expect(document.querySelector(".reacoes, .acoes, .citacao")).toBeNull();
  });
});

describe("reactions", () => {
  it.each<[string, PropsDaBolha["reacoes"], boolean]>([
    ["all allowed", { mode: "ALL" }, true],
    ["a chosen empty list", { mode: "SOME", emojis: [] }, false],
    ["reactions off", { mode: "NONE" }, false],
  ])("with %s the Reagir button shows: %s", (_caso, reacoes, mostra) => {
    desenhar({ reacoes });
    expect(document.querySelector(".acoes")).toBeNull();
    fireEvent.mouseEnter(bolha());
    expect(screen.queryByTitle("Reagir") !== null).toBe(mostra);
  });

  it("offers the full list after the quick one when all are allowed, and toggles the chosen one", () => {
    const { props } = desenhar({ reacoes: { mode: "ALL" } });
    fireEvent.mouseEnter(bolha());
    fireEvent.click(screen.getByTitle("Reagir"));
    expect(document.querySelectorAll(".seletor-emoji")).toHaveLength(8);
    fireEvent.click(screen.getByTitle("Mais emojis"));
    expect(document.querySelectorAll(".seletor-emoji")).toHaveLength(64);
    fireEvent.click(screen.getByText("🍕"));
    expect(props.aoReagir).toHaveBeenCalledWith(props.mensagem, "🍕");
    expect(document.querySelector(".seletor")).toBeNull();
  });

  // The full grid takes the place of the quick row under the pointer; the pointer leaving the bar, Escape, a press
  // outside or a layer opening puts the buttons back, so a later hover never meets a leftover grid.
  it.each<[string, () => void]>([
    ["the pointer moving off the bar", () => fireEvent.mouseMove(bolha())],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["a press outside", () => fireEvent.mouseDown(document.body)],
    ["a resize", () => fireEvent(window, new Event("resize"))],
  ])("after Mais emojis, %s closes the grid and the bar shows its buttons again", (_caso, sair) => {
    const { props } = desenhar({ reacoes: { mode: "ALL" } });
    fireEvent.mouseEnter(bolha());
    fireEvent.click(screen.getByTitle("Reagir"));
    fireEvent.click(screen.getByTitle("Mais emojis"));
    const barra = document.querySelector('[data-teste="acoes"]') as HTMLElement;
    // Held open by its own class while the pointer is over the grid, whatever the hover state says.
    expect(barra.classList.contains("com-seletor")).toBe(true);
    fireEvent.mouseMove(document.querySelector(".seletor-emoji") as Element);
    expect(document.querySelectorAll(".seletor-emoji")).toHaveLength(64);
    act(sair);
    expect(document.querySelector(".seletor")).toBeNull();
    expect(barra.classList.contains("com-seletor")).toBe(false);
    for (const titulo of ["Reagir", "Responder", "Copiar", "Apagar para mim"]) {
      expect(screen.getByTitle(titulo)).toBeTruthy();
    }
    fireEvent.click(screen.getByTitle("Reagir"));
    expect(document.querySelectorAll(".seletor-emoji")).toHaveLength(8);
    expect(props.aoReagir).not.toHaveBeenCalled();
  });

  it("takes the keyboard into the picker, whose opening button is gone", () => {
    desenhar({ reacoes: { mode: "ALL" } });
    fireEvent.mouseEnter(bolha());
    const reagir = screen.getByTitle("Reagir");
    reagir.focus();
    fireEvent.click(reagir);
    expect(document.activeElement?.textContent).toBe("👍");
    fireEvent.click(screen.getByTitle("Mais emojis"));
    expect(document.activeElement?.classList.contains("seletor-emoji")).toBe(true);
  });

  it("draws one chip per reaction with its count, marked when the user is in it", () => {
    const { props } = desenhar({
      mensagem: mensagem({
        reactions: [
          { reaction: "👍", count: 1, userIds: ["bia"] },
          { reaction: "🔥", count: 3, userIds: ["eu", "bia", "caio"] },
        ],
      }),
    });
    const chips = [...document.querySelectorAll(".reacao")];
    expect(chips.map((c) => c.textContent)).toEqual(["👍", "🔥3"]);
    expect(chips.map((c) => c.classList.contains("minha"))).toEqual([false, true]);
    fireEvent.click(chips[1] as Element);
    expect(props.aoReagir).toHaveBeenCalledWith(props.mensagem, "🔥");
  });
});

describe("kinds", () => {
  it("reads Aberta por 2 on the user's own view-once photo opened by two people", () => {
    desenhar({
      mensagem: mensagem({
        senderId: "eu",
        type: "IMAGE",
        viewOnce: true,
        viewOnceOpenedBy: ["bia", "caio"],
        attachments: [foto("a")],
      }),
    });
    expect(document.querySelector(".uma-vez")?.textContent).toBe("1Aberta por 2");
    expect(document.querySelector(".midia")).toBeNull();
  });

  it("turns a live location to ended when its time passes, without new data", () => {
    vi.useFakeTimers({ now: Date.parse("2026-03-01T15:00:00Z") });
    desenhar({
      mensagem: mensagem({
        type: "LOCATION",
        content: "",
        live: { latitude: -23.5, longitude: -46.6, until: "2026-03-01T15:10:00Z" },
      }),
    });
    const estado = () => document.querySelector('[data-teste="local-estado"]')?.textContent;
    expect(estado()).toBe("Ao vivo até 12:10");
    act(() => vi.advanceTimersByTime(10 * 60_000 + 600));
    expect(estado()).toBe("Encerrada");
  });

  it.each<[string, number, string]>([
    ["3 voters fill 67 % for 2 votes", 3, "67%"],
    ["no voters divide by 1", 0, "200%"],
  ])("a poll with %s", (_caso, voters, largura) => {
    const content = JSON.stringify({
      question: "Pizza?",
      options: [
        { id: "s", text: "Sim" },
        { id: "n", text: "Não" },
      ],
    });
    desenhar({
      mensagem: mensagem({
        type: "POLL",
        content,
        poll: { voters, votes: [{ optionId: "s", count: 2, userIds: ["eu"] }] },
      }),
    });
    const barras = [...document.querySelectorAll<HTMLElement>('[data-teste="preenchido"]')];
    expect(barras.map((b) => b.style.width)).toEqual([largura, "0%"]);
    expect(document.querySelector(".enquete-opcao.minha")?.textContent).toBe("Sim2");
    expect(screen.getByText("Votar pelo celular")).toBeTruthy();
  });

  it("sends a business button's reply, and disables the buttons on the user's own message", () => {
    const buttons = [
      { id: "b1", title: "Sim" },
      { id: "b2", title: "Não" },
      { id: "b3", title: "Talvez" },
      { id: "b4", title: "Nunca" },
    ];
    const { props } = desenhar({ mensagem: mensagem({ meta: { buttons } }) });
    expect(document.querySelectorAll(".botao-negocio")).toHaveLength(3);
    fireEvent.click(screen.getByText("Não", { exact: false }));
    expect(props.aoBotao).toHaveBeenCalledWith(props.mensagem, { id: "b2", title: "Não" });
    cleanup();
    desenhar({ mensagem: mensagem({ senderId: "eu", meta: { buttons } }) });
    expect([...document.querySelectorAll("button.botao-negocio")].every((b) => (b as HTMLButtonElement).disabled)).toBe(
      true,
    );
  });

  it("draws a failed send with its retry and discard actions", () => {
    const m = mensagem({ senderId: "eu", id: null, publicId: null, localStatus: "FAILED" });
    const { props } = desenhar({ mensagem: m, status: "FAILED" });
    expect(bolha().classList.contains("falhou")).toBe(true);
    expect(document.querySelector(".acoes")).toBeNull();
    fireEvent.click(screen.getByText("Tentar de novo"));
    fireEvent.click(screen.getByText("Descartar"));
    expect(props.aoAgir).toHaveBeenNthCalledWith(1, "tentar", m);
    expect(props.aoAgir).toHaveBeenNthCalledWith(2, "descartar", m);
  });

  it("shows the quote, forwarded and edited marks, and jumps to the quoted message", () => {
    const { props } = desenhar({
      mensagem: mensagem({
        forwardedFromMessageId: 3,
        editedAt: "2026-03-01T15:05:00Z",
        replyTo: { id: 5, senderId: "eu", senderName: "Ana", preview: "a pergunta" },
      }),
    });
    expect(bolha().textContent).toContain("Encaminhada");
    expect(document.querySelector('[data-teste="editada"]')?.textContent).toBe("editada");
    fireEvent.click(screen.getByText("a pergunta"));
    expect(props.aoPular).toHaveBeenCalledWith(5);
    expect(document.querySelector(".citacao-nome")?.textContent).toBe("Você");
  });

  it("draws a system event as a line, and a malformed record without blanking", () => {
    desenhar({ mensagem: mensagem({ type: "SYSTEM", content: "{" }) });
    expect(document.querySelector(".sistema")).not.toBeNull();
    cleanup();
    desenhar({ mensagem: mensagem({ content: 42, attachments: "x", reactions: [null, 3], meta: [1] }) });
    expect(document.querySelector("[data-mensagem]")).not.toBeNull();
  });
});
