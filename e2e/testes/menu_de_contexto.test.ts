// A right click in the real window, made on the X display as a mouse would: WebKit's page menu (Back, Forward,
// Stop, Reload) never shows, over a bubble, a row or empty space, so its Reload can no longer restart the
// interface; a text field or a selection gets the app's own menu in Portuguese, with the spelling suggestions of a
// misspelled word first. Native menus are read as a screen reader reads them.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { menusAbertos } from "../apoio/acessibilidade";
import { dormir, esperarAte, geometria } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);

let cenario: Cenario;
let pagina: Pagina | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
});

/** Where on the page to click: the middle of the first element matching `seletor`, or a point `abaixo` px above
 * its bottom edge (the empty space under the last message or row). */
interface Lugar {
  seletor: string;
  abaixo?: number;
}

/** Clicks the page at `lugar` with the X display's mouse: the right button, or the left one `vezes` times. */
async function clicar(p: Pagina, janela: string, lugar: Lugar, botao: "1" | "3", vezes = 1): Promise<void> {
  const ponto = await p.executar<{ x: number; y: number }>(
    `const [seletor, abaixo] = arguments;
     const r = document.querySelector(seletor).getBoundingClientRect();
     return { x: r.x + r.width / 2, y: abaixo === null ? r.y + r.height / 2 : r.bottom - abaixo };`,
    [lugar.seletor, lugar.abaixo ?? null],
  );
  const { x, y } = await geometria(janela);
  await executar("xdotool", [
    "mousemove",
    "--sync",
    String(Math.round(x + ponto.x)),
    String(Math.round(y + ponto.y)),
    "click",
    "--repeat",
    String(vezes),
    botao,
  ]);
}

const clicarComODireito = (p: Pagina, janela: string, lugar: Lugar) => clicar(p, janela, lugar, "3");

const NAVEGACAO = ["Back", "Forward", "Stop", "Reload", "Inspect Element", "Voltar", "Avançar", "Parar", "Recarregar"];
const EDICAO = ["Recortar", "Copiar", "Colar", "Selecionar tudo"];
const COMPOSITOR = '[data-teste="compositor"]';

/** The items of the one native menu that opens after a right click at `lugar`; the menu is closed again. */
async function menuEm(p: Pagina, janela: string, lugar: Lugar): Promise<string[]> {
  await clicarComODireito(p, janela, lugar);
  const [itens = []] =
    (await esperarAte(async () => ((await menusAbertos()).length ? menusAbertos() : undefined))) ?? [];
  await executar("xdotool", ["key", "Escape"]);
  expect(await esperarAte(async () => ((await menusAbertos()).length === 0 ? true : undefined), 5_000)).toBe(true);
  return itens;
}

/** A point to click, as a mark on the page that takes no clicks: `script` answers its place on the page. */
async function marcar(p: Pagina, script: string): Promise<Lugar> {
  await p.executar(
    `const { x, y } = (() => { ${script} })();
     let marca = document.getElementById("marca-do-clique");
     if (!marca) { marca = document.createElement("div"); marca.id = "marca-do-clique"; document.body.append(marca); }
     Object.assign(marca.style, { position: "fixed", pointerEvents: "none", width: "2px", height: "2px",
       left: x - 1 + "px", top: y - 1 + "px" });`,
  );
  return { seletor: "#marca-do-clique" };
}

/** The composer's first word: its text starts at the field's padding, on the first line. */
const primeiraPalavra = (p: Pagina) =>
  marcar(
    p,
    `const c = document.querySelector('${COMPOSITOR}');
     const r = c.getBoundingClientRect(), e = getComputedStyle(c);
     return { x: r.left + parseFloat(e.paddingLeft) + 12, y: r.top + parseFloat(e.paddingTop) + 9 };`,
  );

describe("o clique direito", () => {
  it("não mostra o menu da página em lugar nenhum, e um campo de texto só edita texto", async () => {
    // Without a language of the system's own, WebKit's items are English: the names to look for below.
    pagina = await Pagina.abrir(cenario.servidor.origem, undefined, { LANG: "C", LC_ALL: "C", LANGUAGE: "" });
    const p = pagina;
    await entrarPeloQr(p, cenario.servidor);
    await p.esperarLinhas("a conversa direta", (linhas) => linhas.some((l) => l.id === semente.direta));
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Oi, Ana!");
    const janela = await p.focar();
    // A reload would start the page over: this mark would be gone.
    await p.executar("window.__semRecarga = true;");

    const lugares: [string, Lugar][] = [
      ["uma bolha", { seletor: '[data-teste="mensagens"] [data-mensagem] .bolha' }],
      ["uma linha da lista", { seletor: `[data-conversa="${semente.diretaJoao}"]` }],
      ["o vazio da coluna de mensagens", { seletor: '[data-teste="mensagens"]', abaixo: 40 }],
      ["o vazio da lista", { seletor: ".lista", abaixo: 40 }],
    ];
    for (const [nome, lugar] of lugares) {
      await clicarComODireito(p, janela, lugar);
      await dormir(700); // WebKit builds its menu after the page let the event pass
      expect(await menusAbertos(), nome).toEqual([]);
    }
    expect(await p.executar("return window.__semRecarga === true;")).toBe(true);
    expect(await p.existe(`[data-conversa="${semente.direta}"].ativa`)).toBe(true);

    // In Portuguese whatever the locale, and nothing else of WebKit's (input methods, Unicode control characters).
    expect(await menuEm(p, janela, { seletor: COMPOSITOR })).toEqual(EDICAO);

    // A selected message text: only what makes sense outside a field.
    const selecao = await marcar(
      p,
      `const bolhas = document.querySelectorAll('[data-teste="mensagens"] [data-mensagem] .bolha');
       const passo = document.createTreeWalker([...bolhas].find((b) => b.innerText.includes("Oi, Ana!")), 4);
       while (passo.nextNode() && !passo.currentNode.data.includes("Oi, Ana!"));
       const alcance = document.createRange();
       alcance.setStart(passo.currentNode, 0);
       alcance.setEnd(passo.currentNode, 2);
       const r = alcance.getBoundingClientRect();
       return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    );
    await clicar(p, janela, selecao, "1", 2);
    expect(await p.executar("return getSelection().toString();")).toBe("Oi");
    const naSelecao = await menuEm(p, janela, selecao);
    expect(naSelecao).toContain("Copiar");
    for (const item of naSelecao) expect(EDICAO, item).toContain(item);
  });
});

describe("a ortografia", () => {
  it("sugere a palavra certa primeiro, depois o dicionário e a edição, e some quando desligada", async () => {
    pagina = await Pagina.abrir(cenario.servidor.origem, undefined, { LANG: "C", LC_ALL: "C", LANGUAGE: "" });
    const p = pagina;
    await entrarPeloQr(p, cenario.servidor);
    await p.esperarLinhas("a conversa direta", (linhas) => linhas.some((l) => l.id === semente.direta));
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Oi, Ana!");
    const janela = await p.focar();

    // "amanhá" is a form of "amanhar" to the system's dictionary; "amanhâ" is the same slip on the key that holds
    // both "~" and "^".
    await p.sessao.digitar(COMPOSITOR, "amanhâ ");
    // WebKit checks the word once typing left it; the underline is not readable from the page.
    await dormir(700);
    await p.capturar("ortografia-sublinhado");
    const itens = await menuEm(p, janela, await primeiraPalavra(p));
    expect(itens[0]).toBe("amanhã");
    expect(itens.slice(-5)).toEqual(["Adicionar ao dicionário", ...EDICAO]);
    for (const item of itens) expect(NAVEGACAO, item).not.toContain(item);

    // The settings switch's write: the checker stops at once, with no restart.
    const prefs = (await p.host<Record<string, unknown>>("preferencias")).corpo;
    expect(prefs.verificarOrtografia).toBe(true);
    const gravada = await p.host("gravar_preferencias", { prefs: { ...prefs, verificarOrtografia: false } });
    expect(gravada.status).toBe(200);
    await p.sessao.apagarTexto(COMPOSITOR);
    await p.sessao.digitar(COMPOSITOR, "amanhâ ");
    await dormir(700);
    expect(await menuEm(p, janela, await primeiraPalavra(p))).toEqual(EDICAO);
  });
});
