// The media viewer in the real app: photos and a video sent by a friend, stepped through with the arrows, the keys
// and the strip; zoom and Escape; a photo saved through the system's save dialog byte for byte; a WebP photo copied
// to the clipboard as PNG; and the viewer's look in both themes.

import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir, esperarAte } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { cancelarDialogo, salvarNoDialogo } from "../apoio/dialogoDeSalvar";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);

let cenario: Cenario;
let pagina: Pagina | undefined;
let portal: PortalDeAparencia | undefined;
let pasta: string;

beforeAll(async () => {
  cenario = await Cenario.montar();
  pasta = await mkdtemp(path.join(os.tmpdir(), "dz-visualizador-"));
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

/** A picture made by ImageMagick, its bytes. The same seed gives the same picture. */
async function imagem(nome: string, ...desenho: string[]): Promise<Buffer> {
  const arquivo = path.join(pasta, nome);
  await executar("convert", [...desenho, arquivo]);
  return readFile(arquivo);
}

const praia = () =>
  imagem("praia.jpg", "-size", "960x640", "-seed", "7", "plasma:steelblue-orange", "-blur", "0x3", "-quality", "88");
const jardim = () => imagem("jardim.webp", "-size", "640x800", "-seed", "3", "plasma:seagreen-gold", "-blur", "0x2");

/** Sends a photo as Bruno in the direct conversation. */
function enviarFoto(bytes: Buffer, mimeType: string, largura: number, altura: number, content: string | null) {
  return cenario.servidor.dev("POST", "mensagens", {
    de: semente.bruno,
    conversationId: semente.direta,
    content,
    attachments: [{ type: "IMAGE", mimeType, base64: bytes.toString("base64"), width: largura, height: altura }],
  });
}

async function entrar(): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
  return pagina;
}

const W3C = { Escape: "\uE00C", ArrowLeft: "\uE012", ArrowRight: "\uE014", Control: "\uE009" } as const;

/** Presses keys as the keyboard would: all down in order, then up in reverse. */
async function teclar(p: Pagina, ...teclas: string[]): Promise<void> {
  const acoes = [
    ...teclas.map((value) => ({ type: "keyDown", value })),
    ...[...teclas].reverse().map((value) => ({ type: "keyUp", value })),
  ];
  await p.sessao.comando("POST", "/actions", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
  await p.sessao.comando("DELETE", "/actions");
}

const lerPosicao = `return document.querySelector('[data-teste="visor-quando"]')?.textContent ?? null;`;

/** Waits until the header's small print ends with `posicao` ("2 de 3"). */
function esperarPosicao(p: Pagina, posicao: string) {
  return p.esperar(
    `o visualizador em ${posicao}`,
    `const t = document.querySelector('[data-teste="visor-quando"]')?.textContent ?? ""; return t.endsWith(arguments[0]) ? t : null;`,
    10_000,
    [posicao],
  );
}

function esperarZoom(p: Pagina, zoom: string) {
  return p.esperar(
    `o zoom em ${zoom}`,
    `const z = document.querySelector('[data-teste="visor-zoom"]')?.textContent; return z === arguments[0] ? z : null;`,
    5_000,
    [zoom],
  );
}

function esperarFotoCarregada(p: Pagina) {
  return p.esperar(
    "a foto inteira carregada",
    `const f = document.querySelector('.visor-foto.carregada'); return f && f.complete && f.naturalWidth > 0 ? f.src : null;`,
    20_000,
  );
}

function esperarAviso(p: Pagina, texto: string) {
  return p.esperar(
    `o aviso "${texto}"`,
    `return [...document.querySelectorAll('.aviso')].find((a) => a.innerText.includes(arguments[0]))?.innerText ?? null;`,
    20_000,
    [texto],
  );
}

/** The clipboard's PNG, as another program pasting it would read it. */
async function pngDaAreaDeTransferencia(): Promise<Buffer> {
  const { stdout } = await executar("xclip", ["-selection", "clipboard", "-t", "image/png", "-o"], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  return stdout as unknown as Buffer;
}

async function abrirNaPrimeiraFoto(p: Pagina): Promise<void> {
  await abrirConversa(p, semente.direta);
  await esperarMensagem(p, "Fim de tarde na praia");
  await p.esperar(
    "as fotos na conversa",
    `return document.querySelectorAll('[data-teste="mensagens"] button[title="Ver foto"]').length >= 2 ? true : null;`,
  );
  // Received media lands in the cache a moment after its message: the tiles then show the cached pictures.
  await p.esperar(
    "as mídias no cache",
    `const fotos = [...document.querySelectorAll('[data-teste="mensagens"] .midia img')];
     return fotos.length > 0 && fotos.every((f) => f.src.startsWith("asset:")) ? true : null;`,
  );
  await p.sessao.clicar(`//div[@data-mensagem][contains(., 'Fim de tarde na praia')]//button[@title='Ver foto']`);
  await p.esperar("o visualizador", `return document.querySelector('[role="dialog"][aria-label="Foto"]') ? true : null;`);
}

describe("o visualizador de mídia", () => {
  it("passa pelas fotos e pelo vídeo, volta o zoom com Esc, salva a foto pelo diálogo do sistema e copia um WebP como PNG", async () => {
    portal = await PortalDeAparencia.iniciar("escuro");
    const jpeg = await praia();
    const webp = await jardim();
    await enviarFoto(jpeg, "image/jpeg", 960, 640, "Fim de tarde na praia");
    await enviarFoto(webp, "image/webp", 640, 800, null);
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      content: "O pôr do sol",
      attachments: [{ type: "VIDEO" }],
    });
    const p = await entrar();
    await abrirNaPrimeiraFoto(p);

    expect(await p.executar<string>(lerPosicao)).toMatch(/^\d{2}\/\d{2}\/\d{4} às \d{2}:\d{2} · 1 de 3$/);
    expect(await p.texto('[data-teste="visor-nome"]')).toMatch(/^Bruno/);
    expect(await p.texto('[data-teste="visor-legenda"]')).toBe("Fim de tarde na praia");

    // Keys and buttons step through the three items; the strip marks where the viewer is.
    await teclar(p, W3C.ArrowRight);
    await esperarPosicao(p, "2 de 3");
    await p.sessao.clicar("//button[@title='Próxima (→)']");
    await esperarPosicao(p, "3 de 3");
    const video = await p.esperar<{ autoplay: boolean; controls: boolean; poster: string }>(
      "o vídeo",
      `const v = document.querySelector('[data-teste="visualizador"] video'); return v ? { autoplay: v.autoplay, controls: v.controls, poster: v.poster } : null;`,
    );
    expect(video).toMatchObject({ autoplay: true, controls: true });
    expect(video.poster).not.toBe("");
    // The cached clip plays (from the page's copy where the player cannot read the cache's address).
    await p.esperar(
      "o vídeo tocando",
      `const v = document.querySelector('[data-teste="visualizador"] video'); return v && v.readyState >= 2 && v.videoWidth > 0 && v.currentTime > 0 ? true : null;`,
    );
    await teclar(p, W3C.ArrowRight);
    await esperarPosicao(p, "3 de 3");
    await teclar(p, W3C.ArrowLeft);
    await esperarPosicao(p, "2 de 3");
    await p.sessao.clicar(".visor-miniatura:nth-child(1)");
    await esperarPosicao(p, "1 de 3");
    expect(
      await p.executar<number[]>(
        `return [...document.querySelectorAll('.visor-miniatura')].flatMap((m, i) => m.getAttribute("aria-current") === "true" ? [i] : []);`,
      ),
    ).toEqual([0]);

    // Zoom, and Escape back to the whole picture before it closes anything.
    await esperarFotoCarregada(p);
    await teclar(p, "+");
    await teclar(p, "+");
    await esperarZoom(p, "196%");
    await teclar(p, W3C.Escape);
    await esperarZoom(p, "100%");
    expect(await p.existe('[data-teste="visualizador"]')).toBe(true);
    await dormir(400);
    await p.capturar("visualizador-escuro");

    // A cancelled save dialog does nothing; a saved file holds exactly the bytes Bruno sent.
    await teclar(p, W3C.Control, "s");
    await cancelarDialogo();
    await dormir(500);
    expect(await p.existe(".aviso")).toBe(false);
    expect(await p.executar<boolean>(`return document.querySelector(".visor-salvar").disabled;`)).toBe(false);
    const destino = path.join(pasta, "salva.jpg");
    await p.sessao.clicar("//button[@title='Salvar (Ctrl+S)']");
    await salvarNoDialogo(destino);
    await esperarAviso(p, "Salvo.");
    expect(await p.existe("button.aviso-acao")).toBe(true);
    expect(await p.texto("button.aviso-acao")).toBe("Mostrar na pasta");
    const salvo = await esperarAte(async () => ((await stat(destino).catch(() => null))?.size ? readFile(destino) : undefined));
    expect(salvo?.equals(jpeg)).toBe(true);

    // Copy the WebP photo: another program pastes a PNG of its size. (The toast lies over the strip meanwhile.)
    await teclar(p, W3C.ArrowRight);
    await esperarPosicao(p, "2 de 3");
    await esperarFotoCarregada(p);
    await teclar(p, W3C.Control, "c");
    await esperarAviso(p, "Foto copiada. É só colar onde quiser.");
    const png = await pngDaAreaDeTransferencia();
    expect(png.subarray(0, 8).toString("hex")).toBe("89504e470d0a1a0a");
    const copia = path.join(pasta, "copia.png");
    await writeFile(copia, png);
    const { stdout: medidas } = await executar("identify", ["-format", "%m %wx%h", copia]);
    expect(medidas).toBe("PNG 640x800");

    // At 100 % Escape closes the viewer and leaves the conversation open.
    await teclar(p, W3C.Escape);
    await p.esperar("o visualizador fechado", `return document.querySelector('[data-teste="visualizador"]') ? null : true;`);
    expect(await p.existe('[data-teste="conversa"]')).toBe(true);
  });

  it("mostra o visualizador no tema claro", async () => {
    portal = await PortalDeAparencia.iniciar("claro");
    await enviarFoto(await praia(), "image/jpeg", 960, 640, "Fim de tarde na praia");
    await enviarFoto(await jardim(), "image/webp", 640, 800, null);
    const p = await entrar();
    await abrirNaPrimeiraFoto(p);
    await esperarPosicao(p, "1 de 2");
    await esperarFotoCarregada(p);
    await dormir(400);
    await p.capturar("visualizador-claro");
  });
});
