// The glass surfaces over a full conversation, drawn as a web view without a GPU draws them: with no backdrop blur.
// Each one's own background must carry it: the day pill, the action bar, the emoji and sticker panels, the info
// panel lying over the conversation, the new-conversation and settings dialogs and the viewer. Screenshots of each,
// in both themes, and the same with the blur drawn (software GL through the DMA-BUF renderer) to compare.
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);

let cenario: Cenario;
let pagina: Pagina | undefined;
let portal: PortalDeAparencia | undefined;
let pasta: string;

beforeAll(async () => {
  cenario = await Cenario.montar();
  pasta = await mkdtemp(path.join(os.tmpdir(), "dz-vidro-"));
});
afterAll(async () => {
  await cenario?.desmontar();
  await rm(pasta, { recursive: true, force: true });
});
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
  await portal?.encerrar();
  portal = undefined;
});

// What a web view without a GPU paints, whatever this machine can do.
const SEM_DESFOQUE = `
  const estilo = document.createElement("style");
  estilo.textContent = "* { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }";
  document.head.append(estilo);`;

/** The opacity of the element's own background colour (0 to 1); null when the element is not there. */
const OPACIDADE = `
  const e = document.querySelector(arguments[0]);
  if (!e) return null;
  const cor = getComputedStyle(e).backgroundColor;
  const partes = cor.match(/[\\d.]+/g) ?? [];
  if (cor === "transparent" || partes.length < 3) return 0;
  return partes.length > 3 ? Number(partes[3]) : 1;`;

// Below this the text behind a surface shows through it as a second, fainter text.
const OPACIDADE_MINIMA = 0.95;

const opacidade = (p: Pagina, seletor: string) => p.executar<number | null>(OPACIDADE, [seletor]);

/** Ctrl plus a key, pressed with the focus in the given field (the frame hears it on the window). */
const atalho = (p: Pagina, campo: string, tecla: string) => p.sessao.digitar(campo, `\uE009${tecla}\uE000`);

const existir = (p: Pagina, descricao: string, seletor: string) =>
  p.esperar(descricao, "return document.querySelector(arguments[0]) ? true : null;", 20_000, [seletor]);
const sumir = (p: Pagina, descricao: string, seletor: string) =>
  p.esperar(descricao, "return document.querySelector(arguments[0]) ? null : true;", 20_000, [seletor]);

/** Two days of long texts from Bruno, so text lies behind every surface, and a photo for the viewer. */
async function encherConversa(): Promise<void> {
  const frases = [
    "Passei na feira e trouxe caqui, mexerica e aquele queijo da serra que você gosta.",
    "Amanhã cedo eu levo as cadeiras de praia, o guarda-sol e a caixa térmica com gelo.",
    "A previsão diz sol até o meio da tarde e uma pancada de chuva perto das cinco.",
    "Se der, passa na padaria antes e pega dois pães de fermentação natural e um bolo.",
  ];
  const ontem = new Date();
  ontem.setDate(ontem.getDate() - 1);
  ontem.setHours(10, 0, 0, 0);
  for (const [dia, inicio] of [ontem.getTime(), Date.now() - 30 * 60_000].entries()) {
    for (let i = 0; i < 6; i++) {
      await cenario.servidor.dev("POST", "mensagens", {
        de: semente.bruno,
        conversationId: semente.direta,
        content: `${frases[i % frases.length]} (${dia + 1}.${i + 1})`,
        createdAt: new Date(inicio + i * 60_000).toISOString(),
      });
    }
  }
  const foto = path.join(pasta, "praia.jpg");
  await executar("convert", ["-size", "960x640", "-seed", "7", "plasma:steelblue-orange", "-quality", "85", foto]);
  await cenario.servidor.dev("POST", "mensagens", {
    de: semente.bruno,
    conversationId: semente.direta,
    content: "Fim de tarde na praia",
    attachments: [
      { type: "IMAGE", mimeType: "image/jpeg", base64: (await readFile(foto)).toString("base64"), width: 960, height: 640 },
    ],
  });
}

const modos = [
  { desfoque: false, sufixo: "", ambiente: {} },
  { desfoque: true, sufixo: "-desfoque", ambiente: { WEBKIT_DISABLE_DMABUF_RENDERER: "0", LIBGL_ALWAYS_SOFTWARE: "1" } },
];

describe("os painéis de vidro", () => {
  for (const tema of ["escuro", "claro"] as const) {
    for (const { desfoque, sufixo, ambiente } of modos) {
      it(`cobrem o texto de trás com o próprio fundo (tema ${tema}, ${desfoque ? "com" : "sem"} o desfoque)`, async () => {
        portal = await PortalDeAparencia.iniciar(tema);
        await encherConversa();
        const p = await Pagina.abrir(cenario.servidor.origem, undefined, ambiente);
        pagina = p;
        await entrarPeloQr(p, cenario.servidor);
        await p.esperarLinhas("a conversa direta", (l) => l.some((c) => c.id === semente.direta));
        if (!desfoque) await p.executar(SEM_DESFOQUE);
        await abrirConversa(p, semente.direta);
        await esperarMensagem(p, "Fim de tarde na praia");
        await dormir(600);

        const opacidades: Record<string, number | null> = {};
        const medir = async (nome: string, seletor: string) => {
          opacidades[nome] = await opacidade(p, seletor);
        };

        // Yesterday's pill held at the top over yesterday's texts.
        await p.executar(`
          const coluna = document.querySelector('[data-teste="mensagens"]');
          const hoje = [...document.querySelectorAll('[data-teste="dia"]')].at(-1);
          coluna.scrollTop += hoje.getBoundingClientRect().top - coluna.getBoundingClientRect().top - 260;`);
        await dormir(400);
        await medir("pilula", ".dia-pilula");
        await p.capturar(`vidro-pilula-${tema}${sufixo}`);

        // The action bar over the bubble above the hovered one.
        await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 1e9;`);
        await dormir(300);
        await p.sessao.passarPor(`//div[@data-mensagem][contains(., '(2.5)')]//div[contains(@class, 'bolha')]`);
        await existir(p, "a barra de ações", '[data-teste="acoes"]');
        await medir("acoes", '[data-teste="acoes"]');
        await p.capturar(`vidro-acoes-${tema}${sufixo}`);

        await p.sessao.clicar('button[title="Emojis"]');
        await existir(p, "o painel de emojis", ".compositor-emojis");
        await medir("emojis", ".compositor-emojis");
        await p.capturar(`vidro-emojis-${tema}${sufixo}`);

        await p.sessao.clicar('button[title="Figurinhas"]');
        await existir(p, "as figurinhas", ".compositor-figurinha img");
        await dormir(300);
        await medir("figurinhas", ".compositor-figurinhas");
        await p.capturar(`vidro-figurinhas-${tema}${sufixo}`);
        await p.sessao.clicar('button[title="Figurinhas"]');
        await sumir(p, "o painel de figurinhas fechado", ".compositor-figurinhas");

        // Narrow enough for the info panel to lie over the conversation instead of taking a column.
        await p.sessao.comando("POST", "/window/rect", { width: 1000, height: 800 });
        await p.esperar("a janela estreita", "return innerWidth < 1040 ? true : null;");
        await atalho(p, '[data-teste="compositor"]', "i");
        await existir(p, "o painel sobre a conversa", '[data-teste="painel"]');
        await dormir(400);
        await medir("painel", ".frame-painel");
        await p.capturar(`vidro-painel-${tema}${sufixo}`);
        await atalho(p, '[data-teste="compositor"]', "i");
        await sumir(p, "o painel fechado", '[data-teste="painel"]');
        await p.sessao.comando("POST", "/window/rect", { width: 1280, height: 820 });
        await p.esperar("a janela de volta", "return innerWidth >= 1280 ? true : null;");

        await atalho(p, '[data-teste="compositor"]', "n");
        await existir(p, "o diálogo de nova conversa", '[data-teste="nova-busca"]');
        await p.sessao.digitar('[data-teste="nova-busca"]', "ca");
        await existir(p, "a pessoa nos resultados", `[data-pessoa="${semente.carla}"]`);
        await medir("nova-conversa", ".modal");
        await p.capturar(`vidro-nova-conversa-${tema}${sufixo}`);
        await p.sessao.digitar('[data-teste="nova-busca"]', "\uE00C");
        await sumir(p, "o diálogo fechado", ".modal");

        await atalho(p, '[data-teste="compositor"]', ",");
        await existir(p, "as configurações", '[data-regra="calls"]');
        await dormir(300);
        await medir("ajustes", ".modal");
        await p.capturar(`vidro-ajustes-${tema}${sufixo}`);
        await p.sessao.clicar('.modal button[title="Fechar (Esc)"]');
        await sumir(p, "as configurações fechadas", ".modal");

        await p.sessao.clicar(`//div[@data-mensagem][contains(., 'Fim de tarde na praia')]//button[@title='Ver foto']`);
        await existir(p, "o visualizador", '[data-teste="visualizador"]');
        await dormir(500);
        await medir("visualizador", '[data-teste="visualizador"]');
        await p.capturar(`vidro-visualizador-${tema}${sufixo}`);

        expect(Object.keys(opacidades)).toHaveLength(8);
        const fracas = Object.entries(opacidades).filter(([, o]) => (o ?? 0) < OPACIDADE_MINIMA);
        expect(fracas, JSON.stringify(opacidades)).toEqual([]);
      });
    }
  }
});
