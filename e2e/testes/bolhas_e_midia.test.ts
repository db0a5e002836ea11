// How bubbles draw what is not plain text, in the real window: a text spoiler as a bar the height of its line, a
// media spoiler whose blur stays on its tiles, colour emoji, a video tile's round play button, a voice note's stored
// length before it plays, the viewer scaling a small clip up to its stage, and a group's initials beside its emoji.
// Screenshots in both themes.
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
  pasta = await mkdtemp(path.join(os.tmpdir(), "dz-bolhas-"));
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

const FAMILIA = "grp_costa";
const EMOJIS = ["😂", "😮", "😢", "☕", "✌"];

async function prepararServidor(): Promise<void> {
  await cenario.servidor.dev("POST", "conversas", {
    id: FAMILIA,
    type: "GROUP",
    title: "Família Costa 🏡",
    members: [
      { userId: semente.conta, role: "OWNER" },
      { userId: semente.bruno, role: "MEMBER" },
    ],
  });
  const mandar = (de: string, campos: Record<string, unknown>) =>
    cenario.servidor.dev("POST", "mensagens", { de, conversationId: semente.direta, ...campos });
  await mandar(semente.bruno, { content: "O final do filme: ||o mordomo era o culpado|| e ninguém viu." });
  await mandar(semente.conta, { content: "Não conta! ||Eu ainda vou ver|| amanhã." });
  await mandar(semente.bruno, { content: EMOJIS.join(" ") });
  const foto = path.join(pasta, "surpresa.jpg");
  await executar("convert", ["-size", "800x600", "-seed", "5", "plasma:tomato-gold", "-quality", "85", foto]);
  await mandar(semente.bruno, {
    content: "Adivinha o presente",
    spoiler: true,
    attachments: [
      { type: "IMAGE", mimeType: "image/jpeg", base64: (await readFile(foto)).toString("base64"), width: 800, height: 600 },
    ],
  });
  await mandar(semente.bruno, { content: "O pôr do sol", attachments: [{ type: "VIDEO" }] });
  await mandar(semente.bruno, { content: null, attachments: [{ type: "AUDIO", durationMs: 47_000 }] });
}

/** How many of the emoji, drawn in the bubble's font, come out in colour rather than as a one-colour outline. */
const EMOJIS_COLORIDOS = `
  const [emojis, seletor] = arguments;
  const corpo = document.querySelector(seletor);
  const estilo = getComputedStyle(corpo);
  const tela = document.createElement("canvas");
  tela.width = 64;
  tela.height = 64;
  const g = tela.getContext("2d", { willReadFrequently: true });
  return emojis.filter((emoji) => {
    g.clearRect(0, 0, 64, 64);
    g.font = "40px " + estilo.fontFamily;
    g.fillStyle = "#000";
    g.textBaseline = "top";
    g.fillText(emoji + "\\uFE0F", 4, 4);
    const d = g.getImageData(0, 0, 64, 64).data;
    for (let i = 0; i < d.length; i += 4)
      if (d[i + 3] > 200 && Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 60) return true;
    return false;
  });`;

describe("as bolhas e a mídia", () => {
  for (const tema of ["escuro", "claro"] as const) {
    it(`desenham spoilers, emojis, vídeo e áudio como devem (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      await prepararServidor();
      const p = await Pagina.abrir(cenario.servidor.origem);
      pagina = p;
      await entrarPeloQr(p, cenario.servidor);
      await p.esperarLinhas("a família na lista", (l) => l.some((c) => c.id === FAMILIA));

      // Initials are letters: the house after the name is no initial.
      expect((await p.texto(`[data-conversa="${FAMILIA}"] .avatar`)).trim()).toBe("FC");

      await abrirConversa(p, semente.direta);
      await esperarMensagem(p, "Adivinha o presente");
      await p.esperar(
        "a nota de voz",
        `return document.querySelector('[data-teste="mensagens"] .audio') ? true : null;`,
      );
      await dormir(800);

      // A text spoiler: a bar in the secondary text colour, no taller than its line, with no button's border.
      const spoilers = await p.executar<
        { fundo: string; cor: string; borda: string; altura: number; linha: number; secundaria: string }[]
      >(`
        const amostra = document.createElement("span");
        amostra.style.color = "var(--texto-2)";
        document.body.append(amostra);
        const secundaria = getComputedStyle(amostra).color;
        amostra.remove();
        return [...document.querySelectorAll('[data-teste="mensagens"] .spoiler-texto')].map((s) => {
          const e = getComputedStyle(s);
          const corpo = s.closest(".corpo");
          return {
            fundo: e.backgroundColor, cor: e.color, borda: e.borderTopWidth, secundaria,
            altura: Math.max(...[...s.getClientRects()].map((r) => r.height)),
            linha: parseFloat(getComputedStyle(corpo).lineHeight),
          };
        });`);
      expect(spoilers).toHaveLength(2);
      for (const s of spoilers) {
        expect(s.fundo).toBe(s.secundaria);
        expect(s.cor).toMatch(/^rgba\(\d+, \d+, \d+, 0\)$|^transparent$/);
        expect(s.borda).toBe("0px");
        expect(s.altura).toBeLessThanOrEqual(s.linha + 0.5);
      }

      // The media spoiler's blur ends at its tiles: clipped, and clear of the caption below.
      const midia = await p.executar<{ recorte: string; fundoDoAviso: number; legenda: number; fim: number }>(`
        const spoiler = document.querySelector('[data-teste="mensagens"] .spoiler-midia');
        const legenda = spoiler.closest(".bolha").querySelector(".corpo");
        return {
          recorte: getComputedStyle(spoiler).overflow,
          fim: spoiler.getBoundingClientRect().bottom,
          legenda: legenda.getBoundingClientRect().top,
        };`);
      expect(midia.recorte).toBe("hidden");
      expect(midia.fim).toBeLessThanOrEqual(midia.legenda);

      // The emoji in colour, in the bubble and in the composer's panel.
      expect(await p.executar<string[]>(EMOJIS_COLORIDOS, [EMOJIS, '[data-teste="mensagens"] .corpo'])).toEqual(EMOJIS);

      // The video tile's play button: a round, filled badge big enough to aim at.
      const play = await p.executar<{ largura: number; altura: number; raio: string; fundo: string }>(`
        const b = document.querySelector('[data-teste="mensagens"] button[title="Assistir"] .midia-play-botao');
        if (!b) return null;
        const r = b.getBoundingClientRect();
        const e = getComputedStyle(b);
        return { largura: r.width, altura: r.height, raio: e.borderRadius, fundo: e.backgroundColor };`);
      expect(play).not.toBeNull();
      expect(play.largura).toBeGreaterThanOrEqual(44);
      expect(play.altura).toBe(play.largura);
      expect(play.raio).toBe("50%");
      expect(play.fundo).not.toMatch(/, 0\)$|transparent/);

      // The voice note shows its stored length before anything loads, and only once.
      expect((await p.texto('[data-teste="mensagens"] .audio')).trim()).toBe("0:47");
      await p.capturar(`bolhas-${tema}`);
      await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 0;`);
      await dormir(300);
      await p.capturar(`bolhas-spoilers-${tema}`);

      await p.sessao.clicar('button[title="Emojis"]');
      await p.esperar("o painel de emojis", `return document.querySelector(".compositor-emojis") ? true : null;`);
      expect(await p.executar<string[]>(EMOJIS_COLORIDOS, [EMOJIS, ".compositor-emoji"])).toEqual(EMOJIS);
      await p.capturar(`emojis-${tema}`);
      await p.sessao.clicar('button[title="Emojis"]');
      await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 1e9;`);
      await dormir(300);

      // The viewer draws the 160 × 120 clip as large as its stage allows, as it does photos.
      await p.sessao.clicar('[data-teste="mensagens"] button[title="Assistir"]');
      const caixas = await p.esperar<{ largura: number; altura: number; sobraX: number; sobraY: number }>(
        "o vídeo no visualizador",
        `const v = document.querySelector('[data-teste="visualizador"] video');
         if (!v || v.videoWidth === 0) return null;
         const r = v.getBoundingClientRect();
         return { largura: v.videoWidth, altura: v.videoHeight, sobraX: innerWidth - 160 - r.width, sobraY: innerHeight - 210 - r.height };`,
      );
      expect(caixas.largura).toBe(160);
      // It reaches the stage's width or its height, whichever holds it first.
      expect(Math.min(caixas.sobraX, caixas.sobraY), JSON.stringify(caixas)).toBeLessThan(2);
      await dormir(400);
      await p.capturar(`visualizador-video-${tema}`);
    });
  }
});
