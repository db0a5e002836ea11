// The layers over a conversation and the keyboard in the real window against the reference server: the reaction
// bar's full grid and the way back to its buttons, one Escape per layer from the view-once viewer down to the
// conversation, the emoji panel closing when another layer opens or the user presses outside it, a message's text
// selected by dragging (onto its photo and into a link, neither of which opens), Enter in the list's search, the
// arrows in "Nova conversa", and the conversation menu's way back from its pages. Screenshots of the reaction bar in
// both themes.
import { execFile } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { registrarAbridorDeTeste } from "../apoio/abridor";
import { PortalDeAparencia } from "../apoio/aparencia";
import { criarCasa, dormir, esperarAte } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);

let cenario: Cenario;
let pagina: Pagina | undefined;
let portal: PortalDeAparencia | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
  await portal?.encerrar();
  portal = undefined;
});

async function entrar(): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
  return pagina;
}

const W3C = {
  Escape: "\uE00C",
  Enter: "\uE007",
  Control: "\uE009",
  Shift: "\uE008",
  ArrowRight: "\uE014",
  ArrowDown: "\uE015",
} as const;

/** Presses keys as the keyboard would: all down in order, then up in reverse. */
async function teclar(p: Pagina, ...teclas: string[]): Promise<void> {
  const acoes = [
    ...teclas.map((value) => ({ type: "keyDown", value })),
    ...[...teclas].reverse().map((value) => ({ type: "keyUp", value })),
  ];
  await p.sessao.comando("POST", "/actions", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
  await p.sessao.comando("DELETE", "/actions");
}

/** Moves the real pointer through `passos`, each an element's centre plus an offset, pressing and releasing. */
async function apontar(p: Pagina, passos: ({ seletor: string; x?: number; y?: number } | "baixo" | "cima")[]) {
  const acoes = [];
  for (const passo of passos) {
    if (passo === "baixo") acoes.push({ type: "pointerDown", button: 0 });
    else if (passo === "cima") acoes.push({ type: "pointerUp", button: 0 });
    else {
      const origin = { "element-6066-11e4-a52e-4f735466cecf": await p.sessao.elemento(passo.seletor) };
      acoes.push({ type: "pointerMove", origin, x: passo.x ?? 0, y: passo.y ?? 0, duration: 120 });
    }
  }
  await p.sessao.comando("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", actions: acoes }] });
  await p.sessao.comando("DELETE", "/actions");
}

const linha = (texto: string) => `//div[@data-mensagem][contains(., '${texto}')]`;

/** Hovers the bubble until its action bar shows the button titled `titulo`, then clicks it. */
async function acao(p: Pagina, texto: string, titulo: string): Promise<void> {
  for (let tentativa = 1; ; tentativa++) {
    await p.sessao.passarPor(`${linha(texto)}//div[contains(@class, 'bolha')]`);
    await dormir(150);
    try {
      return await p.sessao.clicar(`${linha(texto)}//button[@title='${titulo}']`);
    } catch (erro) {
      if (tentativa === 5) throw erro;
    }
  }
}

const existe = (p: Pagina, seletor: string) => p.existe(seletor);

function esperarSumir(p: Pagina, descricao: string, seletor: string, ms = 5_000) {
  return p.esperar(descricao, "return document.querySelector(arguments[0]) ? null : true;", ms, [seletor]);
}

function esperarVer(p: Pagina, descricao: string, seletor: string, ms = 10_000) {
  return p.esperar(descricao, "return document.querySelector(arguments[0]) ? true : null;", ms, [seletor]);
}

const conversaAberta = (p: Pagina) =>
  p.executar<string | null>(`return document.querySelector("[data-conversa].ativa")?.dataset.conversa ?? null;`);

/**
 * Clicks "Mais emojis" in the open picker of the message holding `texto` and reads the grid that opened: whether it
 * shows, whether the point the driver clicked (an element's centre) lies inside it, its buttons, and where it lies
 * against the bubble's top edge. A screenshot named `foto` is taken first.
 */
async function abrirGrade(p: Pagina, texto: string, foto?: string) {
  const mais = `${linha(texto)}//button[@title='Mais emojis']`;
  const ponta = await p.executar<{ x: number; y: number }>(
    `const r = document.evaluate(arguments[0], document, null, 9).singleNodeValue.getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    [mais],
  );
  await p.sessao.clicar(mais);
  await dormir(300);
  if (foto) await p.capturar(foto);
  return p.executar<{ visivel: boolean; sobAPonta: boolean; botoes: number; acimaDaBolha: boolean }>(
    `const [xpath, x, y] = arguments;
    const barra = document.evaluate(xpath + "//div[@data-teste='acoes']", document, null, 9).singleNodeValue;
    const caixa = barra?.getBoundingClientRect();
    return {
      visivel: !!caixa && getComputedStyle(barra).display !== "none" && caixa.height > 100,
      sobAPonta: !!barra?.querySelector(".seletor-cheio")?.contains(document.elementFromPoint(x, y)),
      botoes: barra?.querySelectorAll(".seletor-emoji").length ?? 0,
      acimaDaBolha: !!caixa && caixa.bottom <= barra.parentElement.getBoundingClientRect().top,
    };`,
    [linha(texto), ponta.x, ponta.y],
  );
}

describe("a barra de ações", () => {
  for (const tema of ["escuro", "claro"] as const) {
    it(`"Mais emojis" abre a grade no lugar; sair da barra devolve os botões (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const p = await entrar();
      const texto = "Reage aqui";
      const original = await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
      await abrirConversa(p, semente.direta);
      await esperarMensagem(p, texto);

      await acao(p, texto, "Reagir");
      const grade = await abrirGrade(p, texto, `reacoes-grade-${tema}`);
      // Off the bar, and back over the bubble: its buttons again, with Responder within reach.
      await p.sessao.passarPor('[data-teste="compositor"]');
      await dormir(200);
      await p.sessao.passarPor(`${linha(texto)}//div[contains(@class, 'bolha')]`);
      await dormir(300);
      await p.capturar(`reacoes-de-volta-${tema}`);
      const seletorNaVolta = await existe(p, ".seletor");
      // A short conversation sits at the column's bottom, next to the composer: the grid has room above it.
      expect(grade).toEqual({ visivel: true, sobAPonta: true, botoes: 64, acimaDaBolha: true });
      expect(seletorNaVolta).toBe(false);
      await acao(p, texto, "Responder");
      expect(await p.texto('[data-teste="contexto"]')).toContain(texto);
      // Nothing chose a reaction on the way.
      const { mensagens } = await cenario.servidor.dev<{ mensagens: { id: number; reactions?: unknown[] }[] }>(
        "GET",
        "estado",
      );
      expect(mensagens.find((m) => m.id === original.id)?.reactions ?? []).toEqual([]);
    });
  }

  it("com espaço acima, a grade sobe da barra sem cobrir a bolha, e ainda sob a ponta", async () => {
    const p = await entrar();
    for (let i = 1; i <= 12; i++) await cenario.servidor.enviarComo(semente.bruno, semente.direta, `Linha ${i}`);
    const texto = "Reage lá embaixo";
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, texto);
    await acao(p, texto, "Reagir");
    expect(await abrirGrade(p, texto)).toEqual({ visivel: true, sobAPonta: true, botoes: 64, acimaDaBolha: true });
  });
});

/** A flat PNG of `largura` by `altura` made by ImageMagick, as base64. */
async function png(largura: number, altura: number): Promise<string> {
  const { stdout } = await executar("convert", ["-size", `${largura}x${altura}`, "xc:steelblue", "png:-"], {
    encoding: "buffer",
  });
  return (stdout as unknown as Buffer).toString("base64");
}

describe("Escape", () => {
  it("fecha só a camada de cima: o visor de uma vez, o painel e só então a conversa", async () => {
    const p = await entrar();
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      viewOnce: true,
      attachments: [{ type: "IMAGE", mimeType: "image/png", base64: await png(320, 240), width: 320, height: 240 }],
    });
    await abrirConversa(p, semente.direta);
    await esperarVer(p, "a foto de visualização única", "button.uma-vez:not([disabled])", 20_000);
    await p.sessao.clicar("button.uma-vez");
    await esperarVer(p, "o visor de uma vez", '[data-teste="visor-uma-vez"]', 20_000);

    await teclar(p, W3C.Escape);
    await esperarSumir(p, "o visor fechado", '[data-teste="visor-uma-vez"]');
    await dormir(300);
    expect(await conversaAberta(p)).toBe(semente.direta);
    expect(await existe(p, '[data-teste="conversa"]')).toBe(true);

    // The info panel is the next layer; the composer holds the keyboard, so press from the page.
    await p.sessao.clicar('//button[starts-with(@title, "Dados da conversa")]');
    await esperarVer(p, "o painel", '[data-teste="painel"]');
    await p.executar("document.activeElement?.blur();");
    await teclar(p, W3C.Escape);
    await esperarSumir(p, "o painel fechado", '[data-teste="painel"]');
    expect(await conversaAberta(p)).toBe(semente.direta);
    await teclar(p, W3C.Escape);
    await p.esperar("a conversa fechada", `return document.querySelector('[data-teste="conversa"]') ? null : true;`);
  });
});

describe("o painel de emojis", () => {
  it("fecha com Ctrl+, (e não aparece sob as configurações), com Ctrl+I, com um clique fora e ao redimensionar", async () => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    const emojis = ".compositor-emojis";
    const abrirEmojis = async () => {
      await p.sessao.clicar('//button[@title="Emojis"]');
      await esperarVer(p, "o painel de emojis", emojis);
    };

    await abrirEmojis();
    await teclar(p, W3C.Control, ",");
    await esperarVer(p, "as configurações", '[role="dialog"][aria-modal="true"]');
    await esperarSumir(p, "o painel fechado pelas configurações", emojis);
    await teclar(p, W3C.Escape);
    await esperarSumir(p, "as configurações fechadas", '[role="dialog"][aria-modal="true"]');

    await abrirEmojis();
    await teclar(p, W3C.Control, "i");
    await esperarVer(p, "o painel da conversa", '[data-teste="painel"]');
    await esperarSumir(p, "o painel de emojis fechado pelo painel da conversa", emojis);

    await abrirEmojis();
    await p.sessao.clicar('[data-teste="cabecalho"]');
    await esperarSumir(p, "o painel fechado pelo clique fora", emojis);

    await abrirEmojis();
    await p.sessao.comando("POST", "/window/rect", { width: 1200, height: 800 });
    await esperarSumir(p, "o painel fechado pelo redimensionamento", emojis);

    // Its own button still toggles it, and Escape closes it without leaving the conversation.
    await abrirEmojis();
    await p.sessao.clicar('//button[@title="Emojis"]');
    await esperarSumir(p, "o painel fechado pelo próprio botão", emojis);
    await abrirEmojis();
    await teclar(p, W3C.Escape);
    await esperarSumir(p, "o painel fechado pelo Escape", emojis);
    expect(await conversaAberta(p)).toBe(semente.direta);
  });
});

describe("o texto de uma mensagem", () => {
  it("se seleciona arrastando o mouse e com Shift+→, sem abrir o visor nem a barra de reações", async () => {
    const p = await entrar();
    const texto = "Um texto comprido que alguém quer copiar só um pedaço";
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      content: texto,
      attachments: [{ type: "IMAGE", mimeType: "image/png", base64: await png(480, 320), width: 480, height: 320 }],
    });
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, texto);
    const corpo = `${linha(texto)}//p[contains(@class, 'corpo')]`;
    const largura = await p.executar<number>(
      "return document.evaluate(arguments[0], document, null, 9).singleNodeValue.getBoundingClientRect().width;",
      [corpo],
    );
    const nadaAberto = async () => ({
      visor: await existe(p, '[data-teste="visualizador"]'),
      seletor: await existe(p, ".seletor"),
    });
    await apontar(p, [
      { seletor: corpo, x: -Math.floor(largura / 2) + 4 },
      "baixo",
      { seletor: corpo, x: 0 },
      { seletor: corpo, x: Math.floor(largura / 4) },
      "cima",
    ]);
    const selecionado = await p.executar<string>("return window.getSelection().toString();");
    expect(selecionado.length).toBeGreaterThan(5);
    expect(texto).toContain(selecionado);
    expect(await nadaAberto()).toEqual({ visor: false, seletor: false });

    await teclar(p, W3C.Shift, W3C.ArrowRight);
    const maior = await p.executar<string>("return window.getSelection().toString();");
    expect(maior.length).toBe(selecionado.length + 1);
    expect(texto).toContain(maior);

    // From the caption up onto the photo: the release over the tile is no click on it.
    await apontar(p, [
      { seletor: corpo, x: Math.floor(largura / 4) },
      "baixo",
      { seletor: corpo, x: 0, y: -40 },
      { seletor: `${linha(texto)}//button[@title='Ver foto']` },
      "cima",
    ]);
    await dormir(500);
    expect((await p.executar<string>("return window.getSelection().toString();")).length).toBeGreaterThan(5);
    expect(await nadaAberto()).toEqual({ visor: false, seletor: false });
    expect(await conversaAberta(p)).toBe(semente.direta);
  });
});

describe("um link no texto", () => {
  it("uma seleção arrastada até dentro dele não abre o endereço; um clique abre", async () => {
    // The system's handler of https addresses is a stand-in that notes every address it is given.
    const casa = criarCasa();
    const abertos = registrarAbridorDeTeste(casa, ["https"]);
    const lidos = () => (existsSync(abertos) ? readFileSync(abertos, "utf8").split("\n").filter(Boolean) : []);
    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    const p = pagina;
    await entrarPeloQr(p, cenario.servidor);
    const texto = "Leia https://exemplo.com.br/um-artigo-bem-comprido-sobre-isso hoje";
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    await p.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Leia https");
    const link = `${linha("Leia https")}//a[contains(@class, 'f-link')]`;
    const largura = await p.executar<number>(
      "return document.evaluate(arguments[0], document, null, 9).singleNodeValue.getBoundingClientRect().width;",
      [link],
    );
    // From the plain word before it into the middle of the link.
    await apontar(p, [
      { seletor: link, x: -Math.floor(largura / 2) - 30 },
      "baixo",
      { seletor: link, x: -Math.floor(largura / 4) },
      { seletor: link, x: 0 },
      "cima",
    ]);
    await dormir(1_000);
    const selecionado = await p.executar<string>("return window.getSelection().toString();");
    expect({ selecionado: selecionado.includes(" https://exemplo"), abertos: lidos() }).toEqual({
      selecionado: true,
      abertos: [],
    });
    await p.sessao.clicar(link);
    expect(await esperarAte(async () => lidos()[0], 10_000)).toBe(
      "https://exemplo.com.br/um-artigo-bem-comprido-sobre-isso",
    );
  });
});

describe("o teclado na lista e na nova conversa", () => {
  it("Enter na busca abre o primeiro resultado; Escape limpa a busca antes de fechar a conversa", async () => {
    const p = await entrar();
    await p.sessao.digitar('[data-teste="busca"]', "Bruno");
    const primeira = await p
      .esperarLinhas("só as conversas com Bruno", (l) => l.length > 0 && l.every((x) => x.titulo.includes("Bruno")))
      .then((l) => l[0]?.id);
    await teclar(p, W3C.Enter);
    await p.esperar(
      "a primeira conversa aberta",
      `return document.querySelector('[data-teste="conversa"]') ? true : null;`,
    );
    expect(await conversaAberta(p)).toBe(primeira);

    await p.executar("document.activeElement?.blur();");
    await teclar(p, W3C.Escape);
    await p.esperar(
      "a busca limpa",
      `return document.querySelector('[data-teste="busca"]').value === "" ? true : null;`,
    );
    expect(await conversaAberta(p)).toBe(primeira);
  });

  it("↓ leva do campo de Nova conversa aos resultados e Enter abre o escolhido", async () => {
    const p = await entrar();
    await teclar(p, W3C.Control, "n");
    await esperarVer(p, "o diálogo de nova conversa", '[data-teste="nova-busca"]');
    await p.sessao.digitar('[data-teste="nova-busca"]', "Ca");
    await esperarVer(p, "a Carla nos resultados", `[data-pessoa="${semente.carla}"]`);
    const primeira = await p.executar<string>(
      `return document.querySelector('[data-teste="nova-resultados"] [data-pessoa]').innerText;`,
    );
    await teclar(p, W3C.ArrowDown);
    expect(await p.executar("return document.activeElement?.innerText ?? null;")).toBe(primeira);
    await teclar(p, W3C.Enter);
    await esperarSumir(p, "o diálogo fechado", '[data-teste="nova-busca"]', 15_000);
    await p.esperar("a conversa aberta", `return document.querySelector('[data-teste="conversa"]') ? true : null;`);
    expect(await p.texto('[data-teste="cabecalho"]')).toContain(primeira.split("\n")[0]);
  });

  it("as páginas do menu da conversa têm Voltar, pelo mouse e pelo teclado", async () => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    await p.sessao.clicar('//button[@title="Mais opções"]');
    await esperarVer(p, "o menu da conversa", '[data-teste="menu-conversa"]');
    await p.sessao.clicar('//button[contains(., "Mensagens temporárias")]');
    await esperarVer(p, "a página das temporárias", '[data-teste="menu-voltar"]');
    expect(await p.texto('[data-teste="menu-conversa"]')).toContain("somem desta conversa");
    await p.sessao.clicar('[data-teste="menu-voltar"]');
    await esperarSumir(p, "a página principal", '[data-teste="menu-voltar"]');

    // The keyboard starts at the first choice of each page: Enter walks in, Enter on Voltar walks back.
    await teclar(p, W3C.Enter);
    await esperarVer(p, "a página pelo teclado", '[data-teste="menu-voltar"]');
    expect(await p.executar("return document.activeElement?.dataset.teste ?? null;")).toBe("menu-voltar");
    await teclar(p, W3C.Enter);
    await esperarSumir(p, "de volta à página principal", '[data-teste="menu-voltar"]');
    await teclar(p, W3C.Escape);
    await esperarSumir(p, "o menu fechado", '[data-teste="menu-conversa"]');
    expect(await conversaAberta(p)).toBe(semente.direta);
    // The keyboard is back on the button that opened it.
    expect(await p.executar("return document.activeElement?.title ?? null;")).toBe("Mais opções");
  });
});
