// Cold start: the binary launched as a user would (no WebDriver), a stored session and N conversations in its store,
// timed from its spawn to pictures on the X display (vigia_da_tela.c): the splash, then the list's rows. Then the
// same launches again with marcas_da_partida.c preloaded, which notes when each process started, when the host
// served the page and its script, and when each command of the page reached the host and was answered, so the time
// from spawn to rows splits into its parts.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

import { ambienteDaCasa, binarioDoApp, dormir, tamanhoDaTela } from "../../e2e/apoio/app";
import type { Cenario } from "../../e2e/apoio/cenario";
import { agora, mediana, ms, prepararConta } from "./comum.mts";
import { partesDoTempo } from "./comandos.mts";

const executar = promisify(execFile);

export async function encerrarGrupo(processo: ChildProcess): Promise<void> {
  const pid = processo.pid as number;
  try {
    process.kill(-pid, "SIGTERM");
  } catch {
    return;
  }
  for (let i = 0; i < 50; i++) {
    await dormir(100);
    try {
      process.kill(-pid, 0);
    } catch {
      return;
    }
  }
  try {
    process.kill(-pid, "SIGKILL");
  } catch {}
}

/** The watcher and the preload, compiled into a folder of the run's own. */
export async function compilar() {
  const pasta = mkdtempSync(path.join(tmpdir(), "dz-bench-"));
  const [vigia, marcas] = [path.join(pasta, "vigia"), path.join(pasta, "marcas.so")];
  await executar("cc", ["-std=c2x", "-O2", "-o", vigia, path.join(import.meta.dirname, "vigia_da_tela.c"), "-lX11"]);
  const { stdout } = await executar("pkg-config", ["--cflags", "--libs", "gobject-2.0"]);
  await executar("cc", [
    "-std=c2x",
    "-O2",
    "-shared",
    "-fPIC",
    "-o",
    marcas,
    path.join(import.meta.dirname, "marcas_da_partida.c"),
    ...stdout.trim().split(/\s+/),
    "-ldl",
  ]);
  return { pasta, vigia, marcas };
}

interface Lancamento {
  inicio: number;
  splash?: number;
  linhas?: number;
}

/** One launch, with `ambiente` added to the app's environment, until the rows are painted (or 30 s). */
async function lancar(vigia: string, limiar: number, casa: string, ambiente: NodeJS.ProcessEnv): Promise<Lancamento> {
  const tela = await tamanhoDaTela();
  const [x0, y0] = [Math.round((tela.largura - 1280) / 2), Math.round((tela.altura - 820) / 2)];
  const observador = spawn(vigia, [String(x0), String(y0), String(limiar)], { stdio: ["ignore", "pipe", "inherit"] });
  const leitor = createInterface({ input: observador.stdout as NodeJS.ReadableStream });
  const vistos = new Map<string, number>();
  const terminou = new Promise<void>((resolve) => observador.on("exit", () => resolve()));
  let pronto: () => void = () => {};
  const estaPronto = new Promise<void>((resolve) => {
    pronto = resolve;
  });
  leitor.on("line", (linha) => {
    const [nome, instante] = linha.split(" ");
    if (nome === "pronto") pronto();
    else if (nome && instante) vistos.set(nome, Number(instante));
  });
  await estaPronto;
  const inicio = agora();
  const app = spawn(binarioDoApp, [], {
    env: { ...ambienteDaCasa(casa), ...ambiente },
    stdio: "ignore",
    detached: true,
  });
  await terminou;
  await encerrarGrupo(app);
  return { inicio, splash: vistos.get("splash"), linhas: vistos.get("linhas") };
}

interface Marca {
  tipo: string;
  nome: string;
  em: number;
}

/** The preload's lines, with each answer named after its call. */
function lerMarcas(arquivo: string): Marca[] {
  const chamadas = new Map<string, string>();
  const marcas: Marca[] = [];
  for (const linha of readFileSync(arquivo, "utf8").split("\n").filter(Boolean)) {
    const [tipo = "", nome = "", a = "", b = ""] = linha.split(" ");
    if (tipo === "chamada") {
      chamadas.set(nome, a);
      marcas.push({ tipo, nome: a, em: Number(b) });
    } else if (tipo === "resposta") {
      marcas.push({ tipo, nome: chamadas.get(nome) ?? "?", em: Number(a) });
      chamadas.delete(nome);
    } else if (tipo === "banco") marcas.push({ tipo, nome, em: Number(b) });
    else marcas.push({ tipo, nome, em: Number(a) });
  }
  return marcas.sort((x, y) => x.em - y.em);
}

/** `rodadas` launches of an account whose store holds `conversas` more conversations, then as many with the marks. */
export async function partida(cenario: Cenario, conversas: number, rodadas: number, limiar: number) {
  console.log(`\npartida a frio: sessão guardada e ${conversas + 4} conversas no banco, ${rodadas} rodadas`);
  const { pagina } = await prepararConta(cenario, conversas);
  await pagina.fechar();
  const { pasta, vigia, marcas } = await compilar();
  const ambiente = { DOVURO_SERVIDOR: cenario.servidor.origem };
  try {
    const splash: number[] = [];
    const linhas: number[] = [];
    for (let rodada = 0; rodada < rodadas; rodada++) {
      const l = await lancar(vigia, limiar, pagina.casa, ambiente);
      const [s, r] = [l.splash && l.splash - l.inicio, l.linhas && l.linhas - l.inicio];
      console.log(`  rodada ${rodada + 1}: splash ${s ? ms(s) : "não visto"}, linhas ${r ? ms(r) : "não vistas"}`);
      if (s) splash.push(s);
      if (r) linhas.push(r);
    }
    const [figura, piso] = [mediana(linhas), mediana(splash)];
    console.log(`  linhas pintadas: mediana ${ms(figura)} (meta < 1000 ms)`);
    console.log(`  piso, splash pintado: mediana ${ms(piso)}`);
    console.log(
      `  razão ${(figura / piso).toFixed(2)} (meta ≤ 1.5); do splash às linhas ${ms(mediana(linhas.map((r, i) => r - (splash[i] ?? Number.NaN))))}`,
    );

    const partes = partesDoTempo();
    let linhaDoTempo = "";
    for (let rodada = 0; rodada < rodadas; rodada++) {
      const arquivo = path.join(pasta, `marcas-${rodada}`);
      writeFileSync(arquivo, "");
      const l = await lancar(vigia, limiar, pagina.casa, { ...ambiente, LD_PRELOAD: marcas, DZ_MARCAS: arquivo });
      const lidas = lerMarcas(arquivo);
      const achar = (tipo: string, teste: (nome: string) => boolean, depois = 0) =>
        lidas.find((m) => m.tipo === tipo && m.em >= depois && teste(m.nome))?.em;
      const web = achar("processo", (n) => n.startsWith("WebKitWebProces"));
      const primeira = achar("chamada", () => true);
      const script = lidas
        .filter((m) => m.tipo === "servido" && m.nome.endsWith(".js") && m.em <= (primeira ?? 0))
        .at(-1)?.em;
      const html = achar("servido", (n) => n.endsWith(".html"));
      const conversasChamada = achar("chamada", (n) => n === "conversas");
      const conversasResposta = conversasChamada && achar("resposta", (n) => n === "conversas", conversasChamada);
      const dif = (a?: number, b?: number) => (a !== undefined && b !== undefined ? b - a : undefined);
      partes.anotar("web", dif(l.inicio, web));
      partes.anotar("html", dif(web, html));
      partes.anotar("script", dif(html, script));
      partes.anotar("parse", dif(script, primeira));
      const ultimaAntes = lidas.filter((m) => m.tipo === "resposta" && m.em <= (conversasChamada ?? 0)).at(-1)?.em;
      const ultimaLista = lidas
        .filter((m) => m.tipo === "resposta" && m.nome === "conversas" && m.em <= (l.linhas ?? 0))
        .at(-1)?.em;
      partes.anotar("conta", dif(primeira, ultimaAntes));
      partes.anotar("espera", dif(ultimaAntes, conversasChamada));
      partes.anotar("ultima-lista", dif(ultimaLista, l.linhas));
      partes.anotar("conversas", dif(conversasChamada, conversasResposta));
      partes.anotar("render", dif(conversasResposta, l.linhas));
      partes.anotar("splash", dif(l.inicio, l.splash));
      partes.anotar("linhas", dif(l.inicio, l.linhas));
      partes.anotar("splash-conversas", dif(l.splash, conversasResposta));
      if (rodada === 0) {
        const eventos = [
          ...lidas.filter((m) => m.tipo !== "servido" || !m.nome.startsWith("/midia")),
          ...(l.splash ? [{ tipo: "tela", nome: "splash", em: l.splash }] : []),
          ...(l.linhas ? [{ tipo: "tela", nome: "linhas", em: l.linhas }] : []),
        ]
          .filter((m) => m.em <= (l.linhas ?? Number.POSITIVE_INFINITY))
          .sort((a, b) => a.em - b.em);
        linhaDoTempo = eventos.map((m) => `${(m.em - l.inicio).toFixed(0)} ${m.tipo} ${m.nome}`).join("; ");
      }
    }
    console.log(
      `  com as marcas (${rodadas} rodadas, medianas): splash ${partes.p50("splash")}, linhas ${partes.p50("linhas")}`,
    );
    console.log(
      `  por partes: o processo web começa ${partes.p50("web")} depois do spawn; a página servida ${partes.p50("html")} depois; o script ${partes.p50("script")} depois; do script servido ao primeiro comando (análise e execução) ${partes.p50("parse")}; do primeiro comando à resposta do último antes da lista (a conta aberta: cofre, banco, estado) ${partes.p50("conta")}, dali ao pedido da lista ${partes.p50("espera")}; conversas ${partes.p50("conversas")}; da resposta às linhas pintadas (primeiro desenho) ${partes.p50("render")}, da última resposta de conversas antes delas ${partes.p50("ultima-lista")}`,
    );
    console.log(`  do splash pintado à resposta de conversas: ${partes.p50("splash-conversas")}`);
    console.log(`  a primeira rodada com as marcas, ms desde o spawn: ${linhaDoTempo}`);
  } finally {
    rmSync(pasta, { recursive: true, force: true });
    await pagina.encerrar();
  }
}
