import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial, marcarMudanca, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import { abrirNaMensagem } from "../../../src/core/leitura/alvoDaConversa";
import { lerJanela } from "../../../src/core/leitura/janelaDaConversa";
import type { Mensagem, Registro } from "../../../src/registros";
import type { Conversa } from "../../../src/registros/conversa";
import { rotuloDoDia } from "../../../src/texto/formatos";
import { Anuncios } from "../../../src/ui/comum/Anuncios";
import { Coluna } from "../../../src/ui/conversa/Coluna";
import { itensDaColuna } from "../../../src/ui/conversa/itens";
import { MAXIMO } from "../../../src/ui/conversa/janela";
import { regrasDa } from "../../../src/ui/conversa/regras";
import { VistaDaConversa } from "../../../src/ui/conversa/VistaDaConversa";

const foto = vi.hoisted(() => (localId: string) => ({
  localId,
  type: "IMAGE" as const,
  nome: `${localId}.png`,
  mime: "image/png",
  tamanho: 10,
  width: 4,
  height: 3,
  durationMs: null,
  miniatura: 0,
}));
const host = vi.hoisted(() => ({
  mensagens: vi.fn(async (_c: string, _antes: number | null, _limite: number | null): Promise<unknown> => []),
  midiaLocais: vi.fn(async (_p: unknown[]): Promise<unknown> => ({})),
  midiaApagar: vi.fn(async (_ids: string[]) => null),
  mensagensAoRedor: vi.fn(async (_c: string, _id: number, _limite: number): Promise<unknown> => []),
  buscarMensagens: vi.fn(async (_termo: string, _filtro: unknown): Promise<unknown> => []),
}));
const nucleo = vi.hoisted(() => ({
  anunciarConversaAberta: vi.fn(),
  buscarPagina: vi.fn(async (_c: string, _antes?: number | null) => true),
  marcarLidas: vi.fn(),
  aplicarMinhaLeitura: vi.fn(async () => {}),
  tirarMarcaDeNaoLida: vi.fn(async () => {}),
  apagarMensagem: vi.fn(async () => true),
  reagir: vi.fn(async () => true),
  tentarDeNovo: vi.fn(async () => {}),
  descartar: vi.fn(async () => {}),
  responderBotao: vi.fn(async () => "k"),
  mudarTemporarias: vi.fn(async () => true),
  mudarModoLento: vi.fn(async () => true),
  enviarArquivos: vi.fn(async () => "k"),
  escolherArquivos: vi.fn(async (): Promise<string[]> => ["/home/ana/praia.jpg"]),
  prepararArquivos: vi.fn(async (_fontes: unknown[]) => ({
    arquivos: [foto("f1")],
    recusados: ['Não deu para ler "x.png".'],
  })),
}));
vi.mock("../../../src/host/comandos", () => host);
const sistema = vi.hoisted(() => ({
  abrirEndereco: vi.fn(async () => null),
  confirmarNoSistema: vi.fn(async (_pergunta: string, _acao: string): Promise<boolean> => false),
}));
vi.mock("../../../src/host/servicos", () => sistema);
vi.mock("../../../src/core/leitura/conversaAberta", () => nucleo);
vi.mock("../../../src/core/leitura/recibos", () => nucleo);
vi.mock("../../../src/core/envio/operacoes", () => nucleo);
vi.mock("../../../src/core/envio/caixaDeSaida", () => nucleo);
vi.mock("../../../src/core/midia/preparo", () => nucleo);
vi.mock("../../../src/core/conexao/api", () => ({
  textoDoErro: (e: unknown) => String(e),
  textoDaFalha: (e: unknown) => String(e),
}));

const msg = (id: number | null, senderId: string, campos: Registro = {}): Mensagem => ({
  conversationId: "c1",
  key: id === null ? `${senderId}:local` : `${senderId}:${id}`,
  id,
  publicId: id === null ? null : `p${id}`,
  senderId,
  senderName: senderId,
  type: "TEXT",
  content: `m${id}`,
  createdAt: new Date(Date.parse("2026-03-01T12:00:00Z") + (id ?? 999) * 60_000).toISOString(),
  ...campos,
});
const serie = (de: number, ate: number, quem = "bia") =>
  Array.from({ length: ate - de + 1 }, (_, i) => msg(de + i, quem));

const direta = (campos: Partial<Conversa> = {}): Conversa => ({
  id: "c1",
  type: "DIRECT",
  title: "Bia",
  peerId: "bia",
  ...campos,
});

const assentar = () => act(async () => {});

/** The store as a list of messages: answers like the host's query, oldest first. */
function loja(todas: Mensagem[]) {
  host.mensagens.mockImplementation(async (_c, antes, limite) => {
    const comId = todas.filter((m) => typeof m.id === "number" && (antes === null || (m.id as number) < antes));
    const pagina = comId.slice(-(limite ?? 60));
    return antes === null ? [...pagina, ...todas.filter((m) => m.id === null)] : pagina;
  });
  host.mensagensAoRedor.mockImplementation(async (_c, id, limite) => {
    const comId = todas.filter((m) => typeof m.id === "number");
    const i = comId.findIndex((m) => m.id === id);
    return i < 0 ? [] : comId.slice(Math.max(0, i - limite), i + limite + 1);
  });
}

async function abrir(conversa: Conversa) {
  const vista = render(<VistaDaConversa conversa={conversa} aoAlternarPainel={() => {}} />);
  await assentar();
  await assentar();
  // The pointer over every bubble, which builds their action bars.
  for (const b of document.querySelectorAll(".bolha")) fireEvent.mouseEnter(b);
  return vista;
}

const ids = () =>
  [...document.querySelectorAll("[data-mensagem-id]")].map((l) => Number(l.getAttribute("data-mensagem-id")));

beforeEach(() => {
  pararVarreduraDeDigitando();
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "eu", name: "Ana" }, focada: true });
  avisos.set({ lista: [] });
  for (const f of [...Object.values(host), ...Object.values(nucleo), ...Object.values(sistema)]) f.mockClear();
  loja([]);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("opening a conversation", () => {
  it("announces it, shows the divider above the first of 5 unread, and marks them read", async () => {
    loja(serie(1, 10));
    const { rerender } = await abrir(direta({ unreadCount: 5, lastReadMessageId: 5, markedUnread: true }));
    expect(nucleo.anunciarConversaAberta).toHaveBeenCalledWith("c1");
    expect(nucleo.tirarMarcaDeNaoLida).toHaveBeenCalledWith("c1");
    const divisor = document.querySelector('[data-teste="divisor-nao-lidas"]');
    expect(divisor?.nextElementSibling?.getAttribute("data-mensagem-id")).toBe("6");
    expect(nucleo.marcarLidas).toHaveBeenCalledWith("c1", 10);
    // Read now: the divider stays while the view stays open.
    rerender(
      <VistaDaConversa conversa={direta({ unreadCount: 0, lastReadMessageId: 10 })} aoAlternarPainel={() => {}} />,
    );
    await assentar();
    expect(document.querySelector('[data-teste="divisor-nao-lidas"]')).not.toBeNull();
    cleanup();
    expect(nucleo.anunciarConversaAberta).toHaveBeenLastCalledWith(null);
  });

  it("marks nothing while the window is not focused", async () => {
    estadoCliente.set({ focada: false });
    loja(serie(1, 3));
    await abrir(direta({ unreadCount: 3, lastReadMessageId: 0 }));
    expect(nucleo.marcarLidas).not.toHaveBeenCalled();
    act(() => estadoCliente.set({ focada: true }));
    expect(nucleo.marcarLidas).toHaveBeenCalledWith("c1", 3);
  });

  it("fetches the newest page from the server when the store holds only unsent rows", async () => {
    loja([msg(null, "eu", { localStatus: "PENDING" })]);
    nucleo.buscarPagina.mockResolvedValueOnce(false);
    await abrir(direta());
    expect(nucleo.buscarPagina).toHaveBeenCalledWith("c1");
    expect(
      screen.getByText("As mensagens ficam guardadas nos seus aparelhos. O servidor só repassa.", { exact: false }),
    ).toBeTruthy();
  });

  it("does not go to the server when the store has messages", async () => {
    loja(serie(1, 2));
    await abrir(direta());
    expect(nucleo.buscarPagina).not.toHaveBeenCalled();
  });
});

describe("reading and paging", () => {
  it("rereads the store when the conversation's message version moves", async () => {
    const todas = serie(1, 2);
    loja(todas);
    await abrir(direta());
    expect(ids()).toEqual([1, 2]);
    todas.push(msg(3, "bia"));
    act(() => marcarMudanca({ mensagens: ["c1"] }));
    await assentar();
    expect(ids()).toEqual([1, 2, 3]);
  });

  it("scrolling near the top loads 60 older and keeps the reading position", async () => {
    loja(serie(1, 150));
    await abrir(direta());
    expect(ids()).toHaveLength(60);
    const rolagem = document.querySelector('[data-teste="mensagens"]') as HTMLElement;
    let altura = 6000;
    Object.defineProperty(rolagem, "scrollHeight", { configurable: true, get: () => altura });
    Object.defineProperty(rolagem, "clientHeight", { configurable: true, get: () => 600 });
    rolagem.scrollTop = 100;
    altura = 12000;
    fireEvent.scroll(rolagem);
    await assentar();
    await assentar();
    expect(host.mensagens).toHaveBeenCalledWith("c1", 91, 60);
    expect(nucleo.buscarPagina).not.toHaveBeenCalled();
    expect(rolagem.dataset.carregadas).toBe("120");
    // Drawn from the first loaded row, letting go of the newest past the most a window draws.
    expect(ids()[0]).toBe(31);
    expect(ids().length).toBeLessThanOrEqual(MAXIMO);
    expect(rolagem.scrollTop).toBe(100);
  });

  it("keeps reading older pages while the reader rests at the very top, where no scroll event comes", async () => {
    loja(serie(1, 150));
    await abrir(direta());
    const rolagem = document.querySelector('[data-teste="mensagens"]') as HTMLElement;
    Object.defineProperty(rolagem, "scrollHeight", { configurable: true, get: () => 6000 });
    Object.defineProperty(rolagem, "clientHeight", { configurable: true, get: () => 600 });
    rolagem.scrollTop = 0;
    fireEvent.scroll(rolagem);
    for (let vez = 0; vez < 10; vez++) await assentar();
    expect(host.mensagens).toHaveBeenCalledWith("c1", 91, 60);
    expect(host.mensagens).toHaveBeenCalledWith("c1", 31, 60);
  });

  it("asks the server for older messages when the store runs out, and stops at the start", async () => {
    loja(serie(1, 70));
    nucleo.buscarPagina.mockResolvedValueOnce(false);
    await abrir(direta());
    const rolagem = document.querySelector('[data-teste="mensagens"]') as HTMLElement;
    Object.defineProperty(rolagem, "scrollHeight", { configurable: true, get: () => 6000 });
    Object.defineProperty(rolagem, "clientHeight", { configurable: true, get: () => 600 });
    rolagem.scrollTop = 0;
    // Scrolls draw the loaded rows above the first page; once all are drawn, the next one asks the server.
    for (let vez = 0; vez < 5 && nucleo.buscarPagina.mock.calls.length === 0; vez++) {
      fireEvent.scroll(rolagem);
      await assentar();
      await assentar();
    }
    expect(nucleo.buscarPagina).toHaveBeenCalledWith("c1", 1);
    expect(ids()).toHaveLength(70);
    expect(document.querySelector(".coluna-inicio")).not.toBeNull();
    fireEvent.scroll(rolagem);
    await assentar();
    expect(host.mensagens.mock.calls.filter(([, antes]) => antes !== null)).toHaveLength(1);
  });

  it("asks for older pages on its own while the column does not fill the view", async () => {
    const alturas = (el: HTMLElement, nome: "clientHeight" | "scrollHeight") =>
      el.dataset.teste === "mensagens" ? (nome === "clientHeight" ? 600 : 300) : 0;
    for (const nome of ["clientHeight", "scrollHeight"] as const) {
      Object.defineProperty(HTMLElement.prototype, nome, {
        configurable: true,
        get(this: HTMLElement) {
          return alturas(this, nome);
        },
      });
    }
    try {
      loja(serie(11, 20));
      await abrir(direta());
      expect(host.mensagens).toHaveBeenCalledWith("c1", 11, 60);
      expect(nucleo.buscarPagina).toHaveBeenCalledWith("c1", 11);
    } finally {
      for (const nome of ["clientHeight", "scrollHeight"] as const) Reflect.deleteProperty(HTMLElement.prototype, nome);
    }
  });

  it("reads a window longer than the store's 500 per call in steps", async () => {
    loja(serie(1, 700));
    const lida = await lerJanela("c1", 600);
    expect(lida).toHaveLength(600);
    expect(lida[0]?.id).toBe(101);
    expect(host.mensagens.mock.calls).toEqual([
      ["c1", null, 500],
      ["c1", 201, 100],
    ]);
  });
});

describe("days", () => {
  // Message `id` on day floor((id - 1) / porDia) of March 2026, local time, a minute after the previous one.
  const nosDias = (ate: number, porDia: number) =>
    Array.from({ length: ate }, (_, i) => {
      const id = i + 1;
      const dia = new Date(2026, 2, 1 + Math.floor(i / porDia), 8, 0);
      return msg(id, "bia", { createdAt: new Date(dia.getTime() + id * 60_000).toISOString() });
    });
  const rotulo = (m: Mensagem | undefined) => rotuloDoDia(m?.createdAt as string);
  /** Each drawn day block: its pills and the ids of its rows, "divisor" for the unread divider. */
  const blocos = () =>
    [...document.querySelectorAll('[data-teste="dia"]')].map((b) => ({
      pilulas: [...b.querySelectorAll(".dia-pilula")].map((p) => p.textContent),
      pilulaPrimeiro: b.firstElementChild?.classList.contains("dia") === true,
      linhas: [...b.querySelectorAll("[data-mensagem-id], [data-teste='divisor-nao-lidas']")].map((e) =>
        e.hasAttribute("data-mensagem-id") ? Number(e.getAttribute("data-mensagem-id")) : "divisor",
      ),
    }));

  it("draws each day as a block of its own, its pill first and then only that day's rows", async () => {
    const todas = nosDias(6, 2);
    loja(todas);
    await abrir(direta({ unreadCount: 3, lastReadMessageId: 3 }));
    expect(blocos()).toEqual([
      { pilulas: [rotulo(todas[0])], pilulaPrimeiro: true, linhas: [1, 2] },
      { pilulas: [rotulo(todas[2])], pilulaPrimeiro: true, linhas: [3, "divisor", 4] },
      { pilulas: [rotulo(todas[4])], pilulaPrimeiro: true, linhas: [5, 6] },
    ]);
    // Nothing is left between the blocks, where no pill would bound it.
    const coluna = document.querySelector(".coluna") as HTMLElement;
    expect(coluna.querySelectorAll(":scope > [data-mensagem], :scope > .dia, :scope > .divisor")).toHaveLength(0);
  });

  it("opens a window drawn from inside a day with that day's pill", () => {
    const todas = nosDias(9, 3);
    const itens = itensDaColuna(todas, null, "eu");
    const c = direta();
    const nada = () => {};
    render(
      <Coluna
        conversa={c}
        regras={regrasDa(c)}
        eu="eu"
        // From the second message of the second day: its separator is above the window.
        itens={itens.slice(itens.findIndex((i) => i.tipo === "mensagem" && i.mensagem.id === 5))}
        inicio={false}
        carregando={false}
        digitando={false}
        midia={{}}
        destaque={null}
        nomes={[]}
        aoAgir={nada}
        aoReagir={nada}
        aoPular={nada}
        aoBotao={nada}
      />,
    );
    expect(blocos()).toEqual([
      { pilulas: [rotulo(todas[3])], pilulaPrimeiro: true, linhas: [5, 6] },
      { pilulas: [rotulo(todas[6])], pilulaPrimeiro: true, linhas: [7, 8, 9] },
    ]);
  });

  it("keeps a day's block and its rows standing while older messages of that day are read in above them", async () => {
    const todas = nosDias(150, 50);
    loja(todas);
    await abrir(direta());
    // The newest page begins in the middle of the second day.
    const primeiro = ids()[0] as number;
    expect(primeiro).toBeGreaterThan(51);
    expect(blocos().map((b) => b.pilulas)).toEqual([[rotulo(todas[50])], [rotulo(todas[100])]]);
    const bloco = document.querySelector('[data-teste="dia"]');
    const linha = document.querySelector(`[data-mensagem-id="${primeiro}"]`);

    const rolagem = document.querySelector('[data-teste="mensagens"]') as HTMLElement;
    Object.defineProperty(rolagem, "scrollHeight", { configurable: true, get: () => 6000 });
    Object.defineProperty(rolagem, "clientHeight", { configurable: true, get: () => 600 });
    for (let vez = 0; vez < 20 && !ids().includes(51); vez++) {
      rolagem.scrollTop = 0;
      fireEvent.scroll(rolagem);
      await assentar();
    }
    expect(ids()).toContain(51);
    expect(blocos()[0]?.pilulas).toEqual([rotulo(todas[0])]);
    // The same elements: the reader's rows are not drawn anew, so nothing under their eyes reloads or jumps.
    expect(linha?.closest('[data-teste="dia"]')).toBe(bloco);
    expect(document.querySelector(`[data-mensagem-id="${primeiro}"]`)).toBe(linha);
    expect(bloco?.querySelectorAll(".dia-pilula")).toHaveLength(1);
  });
});

describe("actions", () => {
  it("retries and discards a failed row, and offers no delete for it", async () => {
    loja([msg(1, "bia"), msg(null, "eu", { localStatus: "FAILED" })]);
    await abrir(direta());
    const linha = document.querySelector('[data-mensagem="eu:local"]') as HTMLElement;
    expect(linha.getAttribute("data-status")).toBe("FAILED");
    expect(linha.querySelector('[title^="Apagar"]')).toBeNull();
    fireEvent.click(screen.getByText("Tentar de novo"));
    fireEvent.click(screen.getByText("Descartar"));
    await assentar();
    expect(nucleo.tentarDeNovo).toHaveBeenCalledWith("eu:local");
    expect(nucleo.descartar).toHaveBeenCalledWith("eu:local");
  });

  it.each([
    ["Apagar para todos", "eu", "Apagar esta mensagem para todos?", "everyone"],
    ["Apagar para mim", "bia", "Apagar esta mensagem só para você?", "me"],
  ])(
    "%s deletes only after the system's box, whose yes button says Apagar",
    async (titulo, autor, pergunta, escopo) => {
      loja([msg(1, autor)]);
      await abrir(direta());
      sistema.confirmarNoSistema.mockResolvedValueOnce(false).mockRejectedValueOnce("Não há janela para perguntar.");
      sistema.confirmarNoSistema.mockResolvedValueOnce(true);
      for (let vez = 0; vez < 2; vez++) {
        fireEvent.click(screen.getByTitle(titulo));
        await assentar();
      }
      expect(sistema.confirmarNoSistema).toHaveBeenCalledWith(pergunta, "Apagar");
      expect(nucleo.apagarMensagem).not.toHaveBeenCalled();
      fireEvent.click(screen.getByTitle(titulo));
      await assentar();
      expect(nucleo.apagarMensagem).toHaveBeenCalledWith(expect.objectContaining({ id: 1 }), escopo);
    },
  );

  it("in a group, deletes others' messages for everyone only as an admin with the right", async () => {
    loja([msg(1, "bia")]);
    await abrir(direta({ type: "GROUP" }));
    expect(screen.queryByTitle("Apagar para todos")).toBeNull();
    expect(screen.getByTitle("Apagar para mim")).toBeTruthy();
    cleanup();
    await abrir(direta({ type: "GROUP", myRole: "ADMIN" }));
    expect(screen.getByTitle("Apagar para todos")).toBeTruthy();
  });

  it("says a quoted message outside the loaded ones is older", async () => {
    loja([msg(9, "bia", { replyTo: { id: 2, senderId: "eu", preview: "antiga" } })]);
    await abrir(direta());
    fireEvent.click(screen.getByText("antiga"));
    expect(avisos.get().lista.at(-1)).toMatchObject({
      tom: "info",
      texto: "Essa mensagem é mais antiga. Role para cima para carregar.",
    });
  });

  it("copies the raw text", async () => {
    const escrever = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: escrever } });
    loja([msg(1, "bia", { content: "*oi*" })]);
    await abrir(direta());
    fireEvent.click(screen.getByTitle("Copiar"));
    await assentar();
    expect(escrever).toHaveBeenCalledWith("*oi*");
    expect(avisos.get().lista.at(-1)).toMatchObject({ tom: "ok", texto: "Texto copiado" });
  });
});

describe("the header menu", () => {
  it.each<[string, Partial<Conversa>, string, string, (typeof nucleo)["mudarModoLento"], number | null, string]>([
    [
      "slow mode on in a group, as admin",
      { type: "GROUP", myRole: "ADMIN" },
      "Modo lento",
      "30 segundos",
      nucleo.mudarModoLento,
      30,
      "Modo lento ligado: 30 segundos",
    ],
    [
      "temporary messages off in a direct one",
      { options: { messageTtlSeconds: 86400 } },
      "Mensagens temporárias",
      "Desligadas",
      nucleo.mudarTemporarias,
      null,
      "Temporárias desligadas",
    ],
  ])("%s", async (_caso, campos, pagina, escolha, operacao, segundos, aviso) => {
    await abrir(direta(campos));
    fireEvent.click(screen.getByTitle("Mais opções"));
    fireEvent.click(screen.getByText(pagina));
    await act(async () => fireEvent.click(screen.getByText(escolha)));
    expect(operacao).toHaveBeenCalledWith("c1", segundos);
    expect(document.querySelector('[data-teste="menu-conversa"]')).toBeNull();
    expect(avisos.get().lista.at(-1)).toMatchObject({ tom: "ok", texto: aviso });
  });

  it("walks back from a page with Voltar, and hands the keyboard back to its button on Escape", async () => {
    await abrir(direta({ type: "GROUP", myRole: "ADMIN" }));
    const botao = screen.getByTitle("Mais opções");
    fireEvent.click(botao);
    expect(document.activeElement?.textContent).toContain("Mensagens temporárias");
    fireEvent.click(screen.getByText("Modo lento"));
    const voltar = screen.getByRole("menuitem", { name: "Voltar" });
    expect(document.activeElement).toBe(voltar);
    fireEvent.click(voltar);
    expect(screen.getByText("Mensagens temporárias")).toBeTruthy();
    expect(screen.queryByRole("menuitem", { name: "Voltar" })).toBeNull();
    act(() => {
      fireEvent.keyDown(window, { key: "Escape" });
    });
    expect(document.querySelector('[data-teste="menu-conversa"]')).toBeNull();
    expect(document.activeElement).toBe(botao);
  });

  it("offers only the search to a group member who may set neither option", async () => {
    await abrir(direta({ type: "GROUP", options: { onlyAdminsEdit: true } }));
    fireEvent.click(screen.getByTitle("Mais opções"));
    expect(screen.getAllByRole("menuitem").map((b) => b.textContent)).toEqual(["Buscar na conversa"]);
  });
});

describe("the column's controls", () => {
  it("toggles a reaction chip and answers a business button through the core", async () => {
    const m = msg(4, "bia", {
      reactions: [{ reaction: "👍", count: 1, userIds: ["bia"] }],
      meta: { buttons: [{ id: "b1", title: "Sim" }] },
    });
    loja([m]);
    await abrir(direta());
    fireEvent.click(screen.getByText("👍"));
    expect(nucleo.reagir).toHaveBeenCalledWith(expect.objectContaining({ id: 4 }), "👍");
    fireEvent.click(screen.getByText("Sim", { exact: false }));
    expect(nucleo.responderBotao).toHaveBeenCalledWith("c1", expect.objectContaining({ id: 4 }), {
      id: "b1",
      title: "Sim",
    });
  });

  it("offers the jump to the bottom away from it, counting the others' unread loaded messages", async () => {
    loja(serie(1, 8));
    await abrir(direta({ lastReadMessageId: 5 }));
    expect(document.querySelector('[data-teste="ir-ao-fim"]')).toBeNull();
    const rolagem = document.querySelector('[data-teste="mensagens"]') as HTMLElement;
    Object.defineProperty(rolagem, "scrollHeight", { configurable: true, get: () => 5000 });
    Object.defineProperty(rolagem, "clientHeight", { configurable: true, get: () => 600 });
    rolagem.scrollTop = 2000;
    fireEvent.scroll(rolagem);
    await assentar();
    expect(document.querySelector('[data-teste="ir-ao-fim"]')?.textContent).toBe("3");
  });
});

describe("dropping files", () => {
  const arrasto = (arquivos: File[]) => ({ dataTransfer: { types: ["Files"], files: arquivos, dropEffect: "none" } });

  it("invites the drop, prepares the dropped files, shows refusals and hands the prepared ones to the send dialog", async () => {
    loja(serie(1, 2));
    await abrir(direta());
    const vista = document.querySelector('[data-teste="conversa"]') as HTMLElement;
    const png = new File(["x"], "x.png", { type: "image/png" });
    fireEvent.dragEnter(vista, arrasto([png]));
    expect(document.querySelector('[data-teste="soltura"]')?.textContent).toBe("Solte para mandar nesta conversa");
    fireEvent.dragLeave(vista, arrasto([png]));
    expect(document.querySelector('[data-teste="soltura"]')).toBeNull();
    fireEvent.dragEnter(vista, arrasto([png]));
    fireEvent.drop(vista, arrasto([png]));
    expect(document.querySelector('[data-teste="soltura"]')).toBeNull();
    await assentar();
    expect(nucleo.prepararArquivos).toHaveBeenCalledWith([png]);
    expect(avisos.get().lista.at(-1)).toMatchObject({ tom: "erro", texto: 'Não deu para ler "x.png".' });
    expect(screen.getByRole("dialog").textContent).toContain("Enviar arquivo");

    fireEvent.click(screen.getByText("Enviar", { exact: false, selector: "button" }));
    await assentar();
    expect(nucleo.enviarArquivos).toHaveBeenCalledWith("c1", "IMAGE", [foto("f1")], "", null, {
      viewOnce: false,
      spoiler: false,
      silent: false,
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("deletes the prepared files when the dialog is cancelled", async () => {
    loja(serie(1, 2));
    await abrir(direta());
    const vista = document.querySelector('[data-teste="conversa"]') as HTMLElement;
    fireEvent.drop(vista, arrasto([new File(["x"], "x.png")]));
    await assentar();
    fireEvent.click(screen.getByLabelText("Fechar"));
    expect(host.midiaApagar).toHaveBeenCalledWith(["f1"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("prepares the files picked through the attach button, and says when the picker cannot open", async () => {
    loja(serie(1, 2));
    await abrir(direta());
    fireEvent.click(screen.getByTitle("Mandar foto, vídeo ou documento"));
    await assentar();
    expect(nucleo.prepararArquivos).toHaveBeenCalledWith(["/home/ana/praia.jpg"]);
    expect(screen.getByRole("dialog")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Fechar"));

    nucleo.escolherArquivos.mockRejectedValueOnce("Não há janela para escolher arquivos.");
    fireEvent.click(screen.getByTitle("Mandar foto, vídeo ou documento"));
    await assentar();
    expect(avisos.get().lista.at(-1)).toMatchObject({
      tom: "erro",
      texto: "Não deu para abrir a escolha de arquivos.",
    });
    expect(nucleo.prepararArquivos).toHaveBeenCalledTimes(1);
  });

  it("accepts no drop where writing is blocked", async () => {
    loja(serie(1, 2));
    await abrir(direta({ leftAt: "2026-03-01T00:00:00Z" }));
    const vista = document.querySelector('[data-teste="conversa"]') as HTMLElement;
    fireEvent.dragEnter(vista, arrasto([new File(["x"], "x.png")]));
    fireEvent.drop(vista, arrasto([new File(["x"], "x.png")]));
    await assentar();
    expect(document.querySelector('[data-teste="soltura"]')).toBeNull();
    expect(nucleo.prepararArquivos).not.toHaveBeenCalled();
  });
});

describe("the writing area", () => {
  it("hands reply and edit targets to the composer, one replacing the other", async () => {
    loja([msg(1, "bia", { senderName: "Bia Lima" }), msg(2, "eu", { content: "minha" })]);
    await abrir(direta());
    expect(document.querySelector('[data-teste="compositor"]')).not.toBeNull();
    fireEvent.click(screen.getAllByTitle("Responder")[0] as Element);
    expect(document.querySelector('[data-teste="contexto"]')?.textContent).toContain("Respondendo a Bia Lima");
    fireEvent.click(screen.getByTitle("Editar"));
    expect(document.querySelector('[data-teste="contexto"]')?.textContent).toContain("Editando mensagem");
    fireEvent.click(screen.getByTitle("Cancelar (Esc)"));
    expect(document.querySelector('[data-teste="contexto"]')).toBeNull();
  });

  it("shows a group member the slow-mode wait left since their last message, and an admin none", async () => {
    const agora = Date.now();
    loja([msg(1, "eu", { createdAt: new Date(agora - 10_000).toISOString() })]);
    await abrir(direta({ type: "GROUP", options: { slowModeSeconds: 30 } }));
    expect(document.querySelector('[data-teste="modo-lento"]')?.textContent).toMatch(/0:(19|20)/);
    cleanup();
    await abrir(direta({ type: "GROUP", myRole: "ADMIN", options: { slowModeSeconds: 30 } }));
    expect(document.querySelector('[data-teste="modo-lento"]')).toBeNull();
  });

  it("tells a channel member who is not admin that only admins publish", async () => {
    await abrir(direta({ type: "CHANNEL", myRole: "MEMBER" }));
    expect(document.querySelector('[data-teste="nota-bloqueio"]')?.textContent).toBe(
      "Só administradores publicam neste canal.",
    );
  });
});

describe("the column from the keyboard and a screen reader", () => {
  beforeEach(() => {
    Element.prototype.scrollIntoView = vi.fn();
  });
  const feed = () => screen.getByRole("feed", { name: "Mensagens" });
  const focada = () => document.activeElement?.getAttribute("data-mensagem");
  const tecla = (key: string, campos: object = {}) =>
    fireEvent.keyDown(document.activeElement as Element, { key, ...campos });

  it("is a feed of articles named by sender, time, text, delivery and who reacted", async () => {
    loja([
      msg(1, "bia", { content: "bom dia", reactions: [{ reaction: "👍", count: 2, userIds: ["eu", "caio"] }] }),
      msg(2, "eu", { content: "oi" }),
    ]);
    await abrir(
      direta({
        type: "GROUP",
        readUpToId: 2,
        members: [{ userId: "caio", user: { id: "caio", name: "Caio Reis" } }],
      }),
    );
    const nomes = screen.getAllByRole("article").map((a) => a.getAttribute("aria-label"));
    expect(nomes).toEqual([
      expect.stringMatching(/^bia, \d\d:\d\d, bom dia, reações: 👍 de você e Caio Reis$/),
      expect.stringMatching(/^Você, \d\d:\d\d, oi, lida$/),
    ]);
    expect(feed().getAttribute("aria-busy")).toBe("false");
    expect(screen.getByRole("textbox", { name: "Mensagem" })).toBeTruthy();
  });

  it("is one stop: Tab lands on the newest message, the arrows walk, Escape goes to the composer", async () => {
    loja(serie(1, 3));
    await abrir(direta());
    act(() => feed().focus());
    expect(focada()).toBe("bia:3");
    for (const [key, esperada] of [
      ["ArrowUp", "bia:2"],
      ["Home", "bia:1"],
      ["ArrowUp", "bia:1"],
      ["End", "bia:3"],
      ["ArrowDown", "bia:3"],
      ["ArrowUp", "bia:2"],
    ] as const) {
      tecla(key);
      expect([key, focada()]).toEqual([key, esperada]);
    }
    tecla("Escape");
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Mensagem" }));
    // Back in the column, the keyboard finds the message it left.
    act(() => feed().focus());
    expect(focada()).toBe("bia:2");
  });

  it.each([
    ["the menu key", { key: "ContextMenu" }],
    ["Shift+F10", { key: "F10", shiftKey: true }],
    // What the desktop makes of either key: a context menu event on the focused message.
    ["the context menu event", null],
  ])("opens the message's menu with %s: it holds the keyboard, reacts and gives it back", async (_caso, campos) => {
    loja(serie(1, 2));
    await abrir(direta());
    act(() => feed().focus());
    if (campos === null) fireEvent.contextMenu(document.activeElement as Element);
    else tecla(campos.key, campos);
    const barra = screen.getAllByRole("toolbar", { name: "Ações da mensagem" }).at(-1) as HTMLElement;
    expect(barra.contains(document.activeElement)).toBe(true);
    expect(document.activeElement?.getAttribute("title")).toBe("Reagir");
    fireEvent.click(document.activeElement as HTMLElement);
    fireEvent.click(barra.querySelector(".seletor-emoji") as HTMLElement);
    expect(nucleo.reagir).toHaveBeenCalledWith(expect.objectContaining({ id: 2 }), expect.any(String));
    await assentar();
    expect(focada()).toBe("bia:2");
  });

  it("says a new message of someone else once, in front only, and nothing for what was there or older pages", async () => {
    const todas = serie(1, 2);
    loja(todas);
    render(<Anuncios />);
    const regiao = () => document.querySelector('[data-teste="anuncios"]')?.textContent;
    const antes = regiao();
    await abrir(direta());
    expect(regiao()).toBe(antes);
    todas.push(msg(3, "bia", { content: "chegou" }));
    act(() => marcarMudanca({ mensagens: ["c1"] }));
    await assentar();
    expect(regiao()).toBe("bia: chegou");
    // Behind other windows, nothing; the user's own message, nothing.
    act(() => estadoCliente.set({ focada: false }));
    todas.push(msg(4, "bia", { content: "de fundo" }));
    act(() => marcarMudanca({ mensagens: ["c1"] }));
    await assentar();
    act(() => estadoCliente.set({ focada: true }));
    todas.push(msg(5, "eu", { content: "minha" }));
    act(() => marcarMudanca({ mensagens: ["c1"] }));
    await assentar();
    expect(regiao()).toBe("bia: chegou");
  });
});

describe("opening on a message and searching in the conversation", () => {
  const destacada = () =>
    document.querySelector(".bolha-destacada")?.closest("[data-mensagem-id]")?.getAttribute("data-mensagem-id");
  // A reader resting in the middle of a tall column: far from both edges, so nothing pages on its own.
  const medidas = { scrollTop: 1000, scrollHeight: 3000, clientHeight: 500 };
  beforeEach(() => {
    Element.prototype.scrollIntoView = vi.fn();
    for (const [nome, valor] of Object.entries(medidas)) {
      Object.defineProperty(HTMLElement.prototype, nome, { configurable: true, get: () => valor, set: () => {} });
    }
    loja(serie(1, 500));
  });
  afterEach(() => {
    for (const nome of Object.keys(medidas)) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[nome];
  });

  it("opens on a message far back, marked, with the newest not loaded", async () => {
    act(() => abrirNaMensagem("c1", 100));
    await abrir(direta());
    expect(ids()).toContain(100);
    expect(ids()).not.toContain(500);
    expect(destacada()).toBe("100");
    expect(Number(document.querySelector('[data-teste="mensagens"]')?.getAttribute("data-carregadas"))).toBe(121);
  });

  it("steps through the hits from the newest with Ctrl+F, Enter, Shift+Enter and the buttons, and closes on Escape", async () => {
    host.buscarMensagens.mockImplementation(async () => [msg(300, "bia"), msg(200, "bia"), msg(100, "bia")]);
    await abrir(direta());
    act(() => {
      fireEvent.keyDown(window, { key: "f", ctrlKey: true });
    });
    const campo = screen.getByPlaceholderText("Buscar nesta conversa");
    expect(document.activeElement).toBe(campo);
    fireEvent.change(campo, { target: { value: "m30" } });
    await assentar();
    await assentar();
    const contagem = () => document.querySelector('[data-teste="contagem"]')?.textContent;
    expect(contagem()).toBe("1 de 3");
    expect(destacada()).toBe("300");
    fireEvent.keyDown(campo, { key: "Enter" });
    await assentar();
    await assentar();
    expect([contagem(), destacada()]).toEqual(["2 de 3", "200"]);
    fireEvent.click(screen.getByRole("button", { name: "Próxima" }));
    await assentar();
    await assentar();
    expect([contagem(), destacada()]).toEqual(["3 de 3", "100"]);
    fireEvent.keyDown(campo, { key: "Enter", shiftKey: true });
    await assentar();
    await assentar();
    expect([contagem(), destacada()]).toEqual(["2 de 3", "200"]);
    fireEvent.click(screen.getByRole("button", { name: "Anterior" }));
    await assentar();
    expect(contagem()).toBe("1 de 3");
    act(() => {
      fireEvent.keyDown(campo, { key: "Escape" });
    });
    expect(document.querySelector('[data-teste="busca-na-conversa"]')).toBeNull();
  });

  it("opens the bar from the conversation menu", async () => {
    await abrir(direta());
    fireEvent.click(screen.getByTitle("Mais opções"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Buscar na conversa" }));
    await assentar();
    expect(document.activeElement).toBe(screen.getByPlaceholderText("Buscar nesta conversa"));
  });
});
