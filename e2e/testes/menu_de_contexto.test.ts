// A right click in the real window, made on the X display as a mouse would: WebKit's page menu (Back, Forward,
// Stop, Reload) never shows, over a bubble, a row or empty space, so its Reload can no longer restart the
// interface; a text field keeps a menu of text editing only. Native menus are read as a screen reader reads them.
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

/** Right-clicks the page at `lugar` with the X display's mouse. */
async function clicarComODireito(p: Pagina, janela: string, lugar: Lugar): Promise<void> {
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
    "3",
  ]);
}

const NAVEGACAO = ["Back", "Forward", "Stop", "Reload", "Inspect Element", "Voltar", "Avançar", "Parar", "Recarregar"];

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

    await clicarComODireito(p, janela, { seletor: '[data-teste="compositor"]' });
    const [itens = []] =
      (await esperarAte(async () => ((await menusAbertos()).length ? menusAbertos() : undefined))) ?? [];
    await executar("xdotool", ["key", "Escape"]);
    expect(itens).toEqual(expect.arrayContaining(["Cut", "Copy", "Paste", "Select All"]));
    for (const item of itens) expect(NAVEGACAO, item).not.toContain(item);
    expect(itens).not.toContain("Input Methods");
    expect(await esperarAte(async () => ((await menusAbertos()).length === 0 ? true : undefined), 5_000)).toBe(true);
  });
});
