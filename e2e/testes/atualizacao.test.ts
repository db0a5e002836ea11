// Self-updates in the real app against the reference server's update service: the quiet check after start offers
// the next version, one download however often "Atualizar" is pressed, the restart into it and the launcher running
// it at the next start; a tampered package, a bad signature and an older version install nothing; and the check
// the user starts from the settings tells what it found.
import { execFile } from "node:child_process";
import { existsSync, readdirSync, readlinkSync } from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { binarioDoApp, construcao, criarCasa, esperarAte } from "../apoio/app";
import { Cenario, entrarPeloQr } from "../apoio/cenario";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);
const binarioProximo = path.join(construcao, "host/proxima/dovuro-zezirezov");
const ROTA_DO_PACOTE = "GET /atualizacao/pacotes/{nome}";
const ROTA_DO_MANIFESTO = "GET /atualizacao/manifesto.json";

let cenario: Cenario;
let versaoAtual: string;
let versaoProxima: string;

beforeAll(async () => {
  cenario = await Cenario.montar();
  versaoAtual = (await executar(binarioDoApp, ["--versao"])).stdout.trim();
  versaoProxima = (await executar(binarioProximo, ["--versao"])).stdout.trim();
});
afterAll(() => cenario?.desmontar());

interface InfoDaAtualizacao {
  manifesto: string;
  chavePublica: string;
}

/** The app's environment pointing its updater at the reference server, with the key that server signs with. */
async function ambienteDeAtualizacao(): Promise<NodeJS.ProcessEnv> {
  const info = await cenario.servidor.dev<InfoDaAtualizacao>("GET", "atualizacao");
  return { DOVURO_ATUALIZACAO_MANIFESTO: info.manifesto, DOVURO_ATUALIZACAO_CHAVE: info.chavePublica };
}

const pastaDeVersoes = (p: Pagina) => path.join(p.pastaDeDados, "versoes");
const versoesInstaladas = (p: Pagina) =>
  existsSync(pastaDeVersoes(p)) ? readdirSync(pastaDeVersoes(p)).filter((nome) => /^\d+(\.\d+)*$/.test(nome)) : [];

/** How many requests the server's log holds for `rota`. */
async function pedidos(rota: string): Promise<number> {
  const { entradas } = await cenario.servidor.dev<{ entradas: { rota?: string | null }[] }>("GET", "diario?tipo=rest");
  return entradas.filter((e) => e.rota === rota).length;
}

const TOAST = `
  const [texto] = arguments;
  const aviso = [...document.querySelectorAll(".aviso")].find((a) => a.querySelector(".aviso-texto")?.textContent === texto);
  return aviso ? { tom: aviso.className, acao: aviso.querySelector(".aviso-acao")?.textContent ?? null } : null;`;

const TOAST_QUE_COMECA = `
  const [inicio] = arguments;
  const aviso = [...document.querySelectorAll(".aviso")].find((a) => a.querySelector(".aviso-texto")?.textContent.startsWith(inicio));
  return aviso ? aviso.querySelector(".aviso-texto").textContent : null;`;

const esperarToast = (p: Pagina, texto: string, ms = 20_000) =>
  p.esperar<{ tom: string; acao: string | null }>(`o aviso "${texto}"`, TOAST, ms, [texto]);

const botaoDoToast = (texto: string) =>
  `//div[contains(@class,"aviso")][span[@class="aviso-texto" and text()="${texto}"]]/button[@class="aviso-acao"]`;

const anuncio = (versao: string) => `Dovuro Zezirezov ${versao} está disponível.`;

async function procurarNosAjustes(p: Pagina): Promise<void> {
  // Earlier toasts sit over the dialog's bottom rows; a click on a toast sends it away.
  await p.executar(`document.querySelectorAll(".aviso").forEach((a) => a.click());`);
  await p.esperar("os avisos fora da tela", `return document.querySelector(".aviso") ? null : true;`);
  const aberto = await p.existe('[data-linha="atualizacao"]');
  if (!aberto) await p.sessao.clicar('button[title^="Configurações ("]');
  await p.esperar(
    "a linha de atualização habilitada",
    `const b = document.querySelector('[data-linha="atualizacao"]'); return b && !b.disabled ? true : null;`,
  );
  await p.sessao.clicar('[data-linha="atualizacao"]');
}

/** The pid of a process running `programa`, found through /proc. */
function processoRodando(programa: string): number | undefined {
  for (const entrada of readdirSync("/proc")) {
    if (!/^\d+$/.test(entrada)) continue;
    try {
      if (readlinkSync(`/proc/${entrada}/exe`) === programa) return Number(entrada);
    } catch {
      // not ours to read, or gone
    }
  }
  return undefined;
}

describe("a versão nova", () => {
  let pagina: Pagina | undefined;
  beforeEach(() => cenario.recomecar());
  afterEach(async () => {
    await pagina?.encerrar();
    pagina = undefined;
  });

  it("é oferecida pela procura silenciosa, baixada uma vez só e roda depois do reinício", async () => {
    expect(versaoProxima).not.toBe(versaoAtual);
    await cenario.servidor.dev("POST", "atualizacao", { versao: versaoProxima });
    // A slow download keeps the install running while "Atualizar" is pressed again.
    await cenario.servidor.dev("POST", "falhas", { rota: ROTA_DO_PACOTE, vezes: 1, atrasoMs: 3000 });
    const casa = criarCasa();
    const ambiente = await ambienteDeAtualizacao();
    pagina = await Pagina.abrir(cenario.servidor.origem, casa, ambiente);
    const p = pagina;
    await entrarPeloQr(p, cenario.servidor);

    const oferta = await esperarToast(p, anuncio(versaoProxima), 30_000);
    expect(oferta.tom).toContain("aviso-info");
    expect(oferta.acao).toBe("Atualizar");
    await p.sessao.clicar(botaoDoToast(anuncio(versaoProxima)));
    await esperarToast(p, `Baixando a versão ${versaoProxima}…`);
    // The user's own check offers it again while the first download runs; pressing again changes nothing.
    await procurarNosAjustes(p);
    await esperarToast(p, anuncio(versaoProxima));
    await p.sessao.clicar(botaoDoToast(anuncio(versaoProxima)));

    const instalado = path.join(pastaDeVersoes(p), versaoProxima, "dovuro-zezirezov");
    const reiniciado = await esperarAte(async () => processoRodando(instalado), 40_000);
    expect(reiniciado, "o app reiniciou na versão nova").toBeDefined();
    expect(await pedidos(ROTA_DO_PACOTE)).toBe(1);
    expect(readlinkSync(path.join(pastaDeVersoes(p), "atual"))).toBe(versaoProxima);
    expect(existsSync(binarioDoApp), "a versão anterior continua no disco").toBe(true);

    // The next start of the build's program runs the newest installed version, which says so.
    await p.fechar();
    pagina = await Pagina.abrir(cenario.servidor.origem, casa, ambiente);
    const informacoes = await pagina.host<{ versao: string }>("shell/app");
    expect(informacoes.corpo.versao).toBe(versaoProxima);
    await pagina.texto('[data-teste="frame"]', 30_000);
    await procurarNosAjustes(pagina);
    await esperarToast(pagina, "Você já está na versão mais nova.");
    expect(await pagina.texto('[data-linha="atualizacao"]')).toContain(`versão ${versaoProxima}`);
  });
});

describe("a procura pedida nas configurações", () => {
  let pagina: Pagina;
  beforeAll(async () => {
    await cenario.recomecar();
    pagina = await Pagina.abrir(cenario.servidor.origem, criarCasa(), await ambienteDeAtualizacao());
    await entrarPeloQr(pagina, cenario.servidor);
    // The quiet check after start has asked and found nothing newer; from here on only the user's checks ask.
    await esperarAte(async () => ((await pedidos(ROTA_DO_MANIFESTO)) > 0 ? true : undefined), 30_000);
  });
  afterAll(() => pagina?.encerrar());
  afterEach(async () => {
    await cenario.servidor.dev("POST", "atualizacao", { versao: versaoAtual, defeito: null });
    await cenario.servidor.dev("DELETE", "falhas").catch(() => undefined);
  });

  it("diz que já é a versão mais nova, e que não deu quando o servidor falha", async () => {
    await procurarNosAjustes(pagina);
    expect((await esperarToast(pagina, "Você já está na versão mais nova.")).tom).toContain("aviso-ok");

    await cenario.servidor.dev("POST", "falhas", { rota: ROTA_DO_MANIFESTO, vezes: 1, status: 503 });
    await procurarNosAjustes(pagina);
    expect((await esperarToast(pagina, "Não deu para procurar atualização agora.")).tom).toContain("aviso-erro");
  });

  it("não oferece uma versão mais velha", async () => {
    await cenario.servidor.dev("POST", "atualizacao", { versao: "0.0.1" });
    await procurarNosAjustes(pagina);
    await esperarToast(pagina, "Você já está na versão mais nova.");
    expect(await pedidos(ROTA_DO_PACOTE)).toBe(0);
    expect(versoesInstaladas(pagina)).toEqual([]);
  });

  it.each([
    ["um pacote adulterado", "pacote"],
    ["uma assinatura que não confere", "assinatura"],
  ])("não instala %s e continua na mesma versão", async (_caso, defeito) => {
    await cenario.servidor.dev("POST", "atualizacao", { versao: versaoProxima, defeito });
    await procurarNosAjustes(pagina);
    await esperarToast(pagina, anuncio(versaoProxima));
    await pagina.sessao.clicar(botaoDoToast(anuncio(versaoProxima)));
    const falha = await pagina.esperar<string>("o aviso de falha", TOAST_QUE_COMECA, 30_000, [
      "Não deu para atualizar agora: ",
    ]);
    expect(falha.length).toBeGreaterThan("Não deu para atualizar agora: ".length);
    expect(versoesInstaladas(pagina)).toEqual([]);
    expect((await pagina.host<{ versao: string }>("shell/app")).corpo.versao).toBe(versaoAtual);
  });
});

describe("a aparência", () => {
  let pagina: Pagina | undefined;
  let portal: PortalDeAparencia | undefined;
  beforeEach(() => cenario.recomecar());
  afterEach(async () => {
    await pagina?.encerrar();
    pagina = undefined;
    await portal?.encerrar();
    portal = undefined;
  });

  it.each(["escuro", "claro"] as const)("da procura e do aviso no tema %s", async (tema) => {
    portal = await PortalDeAparencia.iniciar(tema);
    pagina = await Pagina.abrir(cenario.servidor.origem, criarCasa(), await ambienteDeAtualizacao());
    const p = pagina;
    await entrarPeloQr(p, cenario.servidor);
    await cenario.servidor.dev("POST", "atualizacao", { versao: versaoProxima });
    // A slow answer keeps the row spinning long enough to be seen.
    await cenario.servidor.dev("POST", "falhas", { rota: ROTA_DO_MANIFESTO, vezes: 1, atrasoMs: 2500 });
    await p.sessao.clicar('button[title^="Configurações ("]');
    await p.executar(`document.querySelector('[data-linha="atualizacao"]')?.scrollIntoView({ block: "center" });`);
    await procurarNosAjustes(p);
    await p.esperar(
      "a linha girando",
      `const b = document.querySelector('[data-linha="atualizacao"]'); return b?.disabled && b.querySelector(".ajustes-girando") ? true : null;`,
    );
    await p.capturar(`atualizacao-procurando-${tema}`);
    await esperarToast(p, anuncio(versaoProxima));
    await p.capturar(`atualizacao-disponivel-${tema}`);
  });
});
