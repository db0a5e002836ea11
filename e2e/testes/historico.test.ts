// The conversations the phone had before this computer was linked: the key travels in the QR code, the list shows
// the wait, the count arrives as a toast, the older conversations open with their messages and their media is
// fetched; a damaged archive is reported and acknowledged, and the next one still comes in.

import { existsSync, readdirSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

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

async function entrar(): Promise<{ p: Pagina; sessionId: string }> {
  pagina = await Pagina.abrir(cenario.servidor.origem);
  const { sessionId } = await entrarPeloQr(pagina, cenario.servidor);
  return { p: pagina, sessionId };
}

const banner = (p: Pagina) =>
  p.executar<string | null>(`return document.querySelector('.historico')?.innerText ?? null;`);

/** Waits for a toast holding `texto`; answers its whole text. */
const esperarAviso = (p: Pagina, texto: string) =>
  p.esperar<string>(
    `o aviso "${texto}"`,
    `return [...document.querySelectorAll('.aviso')].map((a) => a.innerText).find((t) => t.includes(arguments[0])) ?? null;`,
    30_000,
    [texto],
  );

const concluidas = async () =>
  (await cenario.servidor.dev<{ entradas: { caminho: string }[] }>("GET", "diario?tipo=rest&caminho=/v1/history/"))
    .entradas.map((e) => e.caminho)
    .filter((c) => c.endsWith("/done"));

describe("histórico do celular", () => {
  for (const tema of ["escuro", "claro"] as const) {
    it(`o banner espera o celular e some quando as conversas chegam (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const { p, sessionId } = await entrar();
      expect(await p.esperar<string>("o banner", `return document.querySelector('.historico')?.innerText ?? null;`))
        .toContain("Esperando o celular…");
      expect(await banner(p)).toContain("Deixe o app aberto no celular por alguns segundos");
      await dormir(300);
      await p.capturar(`historico-banner-${tema}`);
      await cenario.servidor.dev("POST", "celular/historico", { sessionId, gerar: { conversas: 2, mensagens: 6 } });
      await esperarAviso(p, "mensagens trazidas do celular");
      await p.esperar("o banner sumir", `return document.querySelector('.historico') ? null : true;`);
    });
  }

  it("as conversas antigas chegam, abrem com as mensagens e a mídia delas vem para a pasta da conta", async () => {
    const { p, sessionId } = await entrar();
    const foto = await cenario.servidor.dev<{ attachments: { id: string }[] }>("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      type: "IMAGE",
      content: "Foto antiga só do celular",
      createdAt: "2025-01-10T12:00:00.000Z",
      attachments: [{ type: "IMAGE", fileName: "antiga.png" }],
      soNoCelular: true,
    });
    await cenario.servidor.dev("POST", "celular/historico", { sessionId, gerar: { conversas: 3, mensagens: 12 } });
    const aviso = await esperarAviso(p, "trazidas do celular");
    expect(aviso).toMatch(/^\d+ mensagens trazidas do celular/);
    const linhas = await p.esperarLinhas("as conversas do celular", (l) => l.length >= 7, 20_000);
    const antiga = linhas.find((l) => !Object.values(semente).includes(l.id));
    expect(antiga).toBeDefined();
    await abrirConversa(p, antiga?.id ?? "");
    const quantas = await p.esperar<number>(
      "as mensagens antigas",
      `const n = document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]').length; return n > 0 ? n : null;`,
    );
    expect(quantas).toBeGreaterThan(0);

    const pasta = path.join(p.pastaDeDados, "midia", `chat-${semente.conta}`);
    const id = foto.attachments[0]?.id ?? "";
    const fim = Date.now() + 20_000;
    while (Date.now() < fim && !(existsSync(pasta) && readdirSync(pasta).some((n) => n.startsWith(`${id}.`)))) {
      await dormir(200);
    }
    expect(readdirSync(pasta).some((n) => n.startsWith(`${id}.`))).toBe(true);
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Foto antiga só do celular");
  });

  it("um arquivo estragado vai para o console e é dado como recebido; o próximo ainda entra", async () => {
    const { p, sessionId } = await entrar();
    await p.executar(`
      window.__diagnosticos = [];
      const original = console.warn;
      console.warn = (...partes) => { window.__diagnosticos.push(partes.map(String).join(" ")); original(...partes); };`);
    await cenario.servidor.dev("POST", "celular/historico", { sessionId, arquivo: "corrompido" });
    const diagnostico = await p.esperar<string>(
      "o diagnóstico no console",
      `return window.__diagnosticos.find((d) => d.includes("Histórico do celular não abriu")) ?? null;`,
    );
    expect(diagnostico).toContain("Histórico do celular não abriu");
    const fim = Date.now() + 10_000;
    while ((await concluidas()).length === 0 && Date.now() < fim) await dormir(200);
    expect(await concluidas()).toHaveLength(1);

    await cenario.servidor.dev("POST", "celular/historico", { sessionId, gerar: { conversas: 1, mensagens: 4 } });
    await esperarAviso(p, "trazidas do celular");
    expect(await concluidas()).toHaveLength(2);
  });
});
