// What other people send, kept on this computer: a photo, a video and a document land in the account's media folder
// and show from there; media whose address expired while the app was closed comes with a fresh one at the next
// start; and a prepared file lost from the cache fails only its own message.

import { existsSync, readdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, arrastarSobre, esperarMensagem, prepararArrasto } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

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

interface Entrada {
  caminho?: string;
  query?: Record<string, string>;
}

const diario = async (filtro: string) =>
  (await cenario.servidor.dev<{ entradas: Entrada[] }>("GET", `diario?${filtro}`)).entradas;

async function entrar(casa?: string): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem, casa);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
  return pagina;
}

const pastaDeMidia = (p: Pagina) => path.join(p.pastaDeDados, "midia", `chat-${semente.conta}`);

/** Waits until the account's media folder holds a file named after the attachment; answers its path. */
async function esperarArquivo(p: Pagina, anexo: string, ms = 20_000): Promise<string> {
  const fim = Date.now() + ms;
  while (Date.now() < fim) {
    const pasta = pastaDeMidia(p);
    const achado = existsSync(pasta) ? readdirSync(pasta).find((n) => n.startsWith(`${anexo}.`)) : undefined;
    if (achado) return path.join(pasta, achado);
    await dormir(200);
  }
  throw new Error(`o anexo ${anexo} não chegou à pasta de mídia`);
}

interface Enviada {
  id: number;
  attachments: { id: string; url: string; mimeType: string }[];
}

const enviarComo = (corpo: Record<string, unknown>) =>
  cenario.servidor.dev<Enviada>("POST", "mensagens", { de: semente.bruno, conversationId: semente.direta, ...corpo });

const anexo = (tipo: string, fileName: string) => ({ type: tipo, attachments: [{ type: tipo, fileName }] });

describe("mídia recebida", () => {
  it("foto, vídeo e documento de outra pessoa ficam na pasta da conta; a foto aparece de lá e o vídeo toca", async () => {
    const p = await entrar();
    const foto = await enviarComo({ ...anexo("IMAGE", "praia.png"), content: "A praia" });
    const video = await enviarComo({ ...anexo("VIDEO", "ondas.webm"), content: "As ondas" });
    const documento = await enviarComo({ ...anexo("DOCUMENT", "roteiro.pdf"), content: "O roteiro" });
    const audio = await enviarComo({ ...anexo("AUDIO", "recado.wav"), content: "" });
    const arquivos = [];
    for (const m of [foto, video, documento, audio]) {
      const [a] = m.attachments;
      expect(a?.id).toMatch(/^[0-9a-f-]{36}$/);
      arquivos.push(await esperarArquivo(p, a?.id ?? ""));
    }
    // What landed is what the server stores, byte for byte.
    const original = Buffer.from(await (await fetch(foto.attachments[0]?.url ?? "")).arrayBuffer());
    expect(readFileSync(arquivos[0] ?? "")).toEqual(original);

    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "A praia");
    const fonte = await p.esperar<string>(
      "a foto vinda do cache",
      `const img = [...document.querySelectorAll('[data-teste="mensagens"] .midia img')]
         .find((i) => i.src.startsWith("asset://") && i.complete && i.naturalWidth > 0);
       return img ? img.src : null;`,
    );
    expect(fonte).toContain(foto.attachments[0]?.id);

    await p.sessao.clicar('[data-teste="mensagens"] button.midia[title="Assistir"]');
    const tocando = await p.esperar<{ fonte: string; tempo: number }>(
      "o vídeo tocando",
      `const v = document.querySelector('[role="dialog"] video');
       return v && !v.error && v.readyState >= 2 && v.currentTime > 0 ? { fonte: v.currentSrc, tempo: v.currentTime } : null;`,
    );
    // The web view cannot play the asset scheme itself; the cached file plays from its in-memory copy.
    expect(tocando.fonte).toMatch(/^blob:/);

    // The voice note plays from the cache too, at the first press of its play button.
    await p.sessao.clicar('[role="dialog"] button[title="Fechar (Esc)"]');
    await p.executar(`document.querySelector('[data-teste="mensagens"] audio').play().catch(() => {});`);
    await p.esperar(
      "o áudio tocando",
      `const a = document.querySelector('[data-teste="mensagens"] audio');
       return a && !a.paused && a.currentTime > 0 ? true : null;`,
    );
  });

  it("a mídia cujo endereço venceu com o app fechado vem com um endereço novo na próxima abertura", async () => {
    const p = await entrar();
    // The download right after the message arrives cannot reach the storage, and the address lives two seconds.
    await cenario.servidor.dev("POST", "config", { midiaSegundos: 2 });
    await cenario.servidor.dev("POST", "falhas", { rota: "GET /armazenamento/objetos/{objetoId}", vezes: 50, status: 0 });
    const foto = await enviarComo({ ...anexo("IMAGE", "vencida.png"), content: "Endereço curto" });
    const id = foto.attachments[0]?.id ?? "";
    const primeiro = new URL(foto.attachments[0]?.url ?? "").searchParams.get("expira");
    const fim = Date.now() + 15_000;
    while ((await diario("tipo=rest&caminho=/armazenamento/objetos/")).length === 0 && Date.now() < fim) await dormir(200);
    // Closed only once the sync a live message schedules has moved the cursor past it: otherwise the next start's
    // sync hands the message over again with a fresh address, and whether the missing media is looked up depends on
    // how fast the first run closed.
    await cenario.servidor.dev("DELETE", "diario");
    const fimDaSincronizacao = Date.now() + 20_000;
    while ((await diario("tipo=rest&caminho=/v1/sync")).length === 0 && Date.now() < fimDaSincronizacao) await dormir(200);
    await dormir(1_000);
    await p.fechar();
    await dormir(2_500);
    await cenario.servidor.dev("DELETE", "falhas");
    await cenario.servidor.dev("DELETE", "diario");

    pagina = await Pagina.abrir(cenario.servidor.origem, p.casa);
    await esperarArquivo(pagina, id);
    const paginas = await diario(`tipo=rest&caminho=/v1/conversations/${semente.direta}/messages`);
    expect(paginas.some((e) => e.query?.around !== undefined)).toBe(true);
    const baixadas = await diario("tipo=rest&caminho=/armazenamento/objetos/");
    expect(baixadas.every((e) => Number(e.query?.expira) > Number(primeiro))).toBe(true);
  });

  it("um arquivo preparado que sumiu do cache falha sozinho, e uma mensagem depois dele ainda sai", async () => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    await cenario.pararServidor();
    await prepararArrasto(p, "sumida.png", 40, 30);
    for (const tipo of ["dragenter", "dragover", "drop"] as const) await arrastarSobre(p, tipo);
    await p.esperar("o diálogo de envio", `return document.querySelector('.modal') ? true : null;`);
    await p.sessao.digitar('.modal input[placeholder="Adicionar legenda"]', "Foto que some\uE007");
    const esperando = await esperarMensagem(p, "Foto que some");
    expect(["PENDING", "SENDING"]).toContain(esperando.status);
    for (const nome of readdirSync(pastaDeMidia(p))) {
      if (nome.endsWith(".png")) rmSync(path.join(pastaDeMidia(p), nome));
    }

    await cenario.religar();
    const falhou = await esperarMensagem(p, "Foto que some", "FAILED");
    expect(falhou.texto).toContain("Tentar de novo");
    expect(falhou.texto).toContain("Descartar");
    await p.sessao.digitar('[data-teste="compositor"]', "Depois da foto\uE007");
    await esperarMensagem(p, "Depois da foto", "SENT");
  });
});
