// The whole window's zoom from the keyboard, kept across a restart, the layout at 200 % in a 1000×700 window, and
// reduced motion as GTK's own setting asks for it. Keys go through the X display, as a user presses them.
import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { criarCasa, dormir } from "../apoio/app";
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

/** The zoom the page is drawn at: the window's width in device pixels over its width in CSS pixels. */
const zoomDaPagina = (p: Pagina) =>
  p.executar<number>("return Math.round((window.outerWidth / window.innerWidth) * 100);");

async function tecla(p: Pagina, janela: string, combinacao: string): Promise<void> {
  await executar("xdotool", ["key", "--window", janela, "--clearmodifiers", combinacao]);
  await p.esperar("a página ouvir a tecla", "return document.hasFocus() ? true : null;");
}

/** Waits for the newest toast to read `texto`. */
const esperarAviso = (p: Pagina, texto: string) =>
  p.esperar<boolean>(
    `o aviso "${texto}"`,
    "const a = [...document.querySelectorAll('.aviso-texto')].pop(); return a?.textContent === arguments[0] || null;",
    20_000,
    [texto],
  );

/** Elements of the frame that stick out of the window or of their own box, or cover one another's controls. */
const QUEBRAS = `
  const quebras = [];
  const largura = innerWidth, altura = innerHeight;
  const visiveis = [...document.querySelectorAll("button, input, textarea, h1, h2, h3, .linha-conversa, [data-conversa]")]
    .filter((e) => { const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden"; });
  for (const e of visiveis) {
    const r = e.getBoundingClientRect();
    if (r.right > largura + 1 || r.bottom > altura + 1 || r.left < -1 || r.top < -1) {
      // Rows of a scrolled list may lie below the fold: only what is not inside a scrolling box counts.
      let pai = e.parentElement, rola = false;
      while (pai) { const s = getComputedStyle(pai); if (/(auto|scroll)/.test(s.overflowY + s.overflowX)) { rola = true; break; } pai = pai.parentElement; }
      if (!rola) quebras.push("fora da janela: " + (e.getAttribute("aria-label") || e.textContent.trim().slice(0, 30) || e.className));
    }
  }
  for (const e of visiveis.filter((e) => e.matches("button, input, textarea"))) {
    const r = e.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    if (x < 0 || y < 0 || x > largura || y > altura) continue;
    const topo = document.elementFromPoint(x, y);
    if (topo && topo !== e && !e.contains(topo) && !topo.contains(e) && !topo.closest(".avisos"))
      quebras.push("coberto: " + (e.getAttribute("aria-label") || e.textContent.trim().slice(0, 30)) + " por " + topo.className);
  }
  return quebras;`;

describe("o zoom da janela", () => {
  it("cresce, diminui e volta com Ctrl, avisa o nível, fica guardado e mantém o layout a 200 % em 1000×700", async () => {
    const casa = criarCasa();
    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    let p = pagina;
    await entrarPeloQr(p, cenario.servidor);
    await p.esperarLinhas("a conversa direta", (linhas) => linhas.some((l) => l.id === semente.direta));
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Oi, Ana!");
    let janela = await p.focar();
    expect(await zoomDaPagina(p)).toBe(100);

    const passos: [string, number][] = [
      ["ctrl+equal", 110],
      ["ctrl+plus", 120],
      ["ctrl+equal", 133],
      ["ctrl+minus", 120],
      ["ctrl+0", 100],
      ["ctrl+minus", 90],
      ["ctrl+minus", 80],
      ["ctrl+minus", 80],
    ];
    for (const [combinacao, nivel] of passos) {
      await tecla(p, janela, combinacao);
      expect(await esperarAviso(p, `Zoom: ${nivel}%`)).toBe(true);
      expect(await zoomDaPagina(p), combinacao).toBe(nivel);
    }
    for (let i = 0; i < 8; i++) await tecla(p, janela, "ctrl+equal");
    expect(await esperarAviso(p, "Zoom: 200%")).toBe(true);
    expect(await zoomDaPagina(p)).toBe(200);
    const prefs = JSON.parse(readFileSync(path.join(p.pastaDeDados, "preferencias.json"), "utf8"));
    expect(prefs.zoom).toBe(200);

    // The same data again: the level comes back before the first screen.
    await p.fechar();
    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    p = pagina;
    await p.esperarLinhas("a lista de novo", (linhas) => linhas.some((l) => l.id === semente.direta));
    expect(await zoomDaPagina(p)).toBe(200);

    janela = await p.focar();
    await executar("xdotool", ["windowsize", "--sync", janela, "1000", "700"]);
    await p.esperar("a janela em 1000×700", "return window.outerWidth === 1000 ? true : null;");
    // One column at a time: the list, then the conversation over the whole width, and the rail back to the list.
    if (await p.existe(".frame.com-conversa")) await tecla(p, janela, "Escape");
    await p.esperar(
      "a lista sozinha",
      "return document.querySelector('.frame:not(.com-conversa) .lista') ? true : null;",
    );
    await dormir(500);
    await p.capturar("zoom-200-lista");
    expect(await p.executar<string[]>(QUEBRAS), "a lista").toEqual([]);

    // WebKit's driver aims its clicks without the page's zoom: the page clicks for it.
    await p.executar("document.querySelector(arguments[0]).click();", [`[data-conversa="${semente.direta}"]`]);
    await p.esperar("a conversa aberta", "return document.querySelector('[data-mensagem]') ? true : null;");
    await dormir(500);
    await p.capturar("zoom-200-conversa");
    expect(await p.executar<string[]>(QUEBRAS), "a conversa").toEqual([]);
    await p.executar(`document.querySelector('.trilho-botao[title="Conversas"]').click();`);
    expect(
      await p.esperar("a lista de volta", "return document.querySelector('.frame:not(.com-conversa)') ? true : null;"),
    ).toBe(true);
  });
  it("mantém a tela de entrada a 200 % em 1000×700, com o nível lido do arquivo", async () => {
    pagina = await Pagina.abrir(cenario.servidor.origem, criarCasa(JSON.stringify({ zoom: 200 })));
    const p = pagina;
    await p.esperar("a tela de entrada", "return document.querySelector('.qr-quadro') ? true : null;");
    expect(await zoomDaPagina(p)).toBe(200);
    const janela = await p.focar();
    await executar("xdotool", ["windowsize", "--sync", janela, "1000", "700"]);
    await p.esperar("a janela em 1000×700", "return window.outerWidth === 1000 ? true : null;");
    await dormir(500);
    await p.capturar("zoom-200-entrada");
    expect(await p.executar<string[]>(QUEBRAS)).toEqual([]);
  });
});

describe("menos movimento", () => {
  it("segue o gtk-enable-animations do GTK: as animações da tela de entrada param", async () => {
    // The sign-in screen's QR frame and spinner animate for as long as it shows.
    const animacao = `
      if (!document.querySelector(".qr-quadro")) return null;
      const duracoes = document.getAnimations().map((a) => Number(a.effect.getComputedTiming().duration));
      return { reduzir: matchMedia("(prefers-reduced-motion: reduce)").matches, duracao: Math.max(0, ...duracoes) };`;
    const medir = async (semAnimacoes: boolean) => {
      const casa = criarCasa();
      if (semAnimacoes) {
        mkdirSync(path.join(casa, "config", "gtk-3.0"), { recursive: true });
        writeFileSync(
          path.join(casa, "config", "gtk-3.0", "settings.ini"),
          "[Settings]\ngtk-enable-animations=false\n",
        );
      }
      pagina = await Pagina.abrir(cenario.servidor.origem, casa);
      await pagina.esperar("a tela de entrada", "return document.querySelector('.qr-quadro') ? true : null;");
      await dormir(300);
      const medido = await pagina.esperar<{
        reduzir: boolean;
        duracao: number;
      }>("o fundo animado", animacao);
      await pagina.encerrar();
      pagina = undefined;
      return medido;
    };
    const normal = await medir(false);
    expect(normal.reduzir).toBe(false);
    expect(normal.duracao).toBeGreaterThan(100);
    const reduzido = await medir(true);
    expect(reduzido.reduzir).toBe(true);
    expect(reduzido.duracao).toBeLessThan(1);
  });
});
