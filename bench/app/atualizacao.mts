// A self-update of a 10 MB package on loopback, as the client makes it: from the page's update check to the
// restarted process, running the installed version, having its window mapped again. Beside it, in the same rounds,
// the download alone: the same package fetched through the host's HTTP client (salvar_em_downloads, the same
// client, whole body in memory, as the updater does), and by a bare curl for reference.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdtempSync, readlinkSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

import { construcao, criarCasa, dormir } from "../../e2e/apoio/app";
import { Pagina } from "../../e2e/apoio/pagina";
import { ServidorDeReferencia } from "../../e2e/apoio/servidor";
import { agora, compararRelogios, mediana, ms } from "./comum.mts";

const executar = promisify(execFile);
const PREENCHIMENTO = 10 * 1024 * 1024;
const DOWNLOADS_POR_RODADA = 3;
const ROTA_DO_MANIFESTO = "GET /atualizacao/manifesto.json";

interface InfoDaAtualizacao {
  manifesto: string;
  chavePublica: string;
  pacote: { nome: string; url: string; bytes: number } | null;
}

// In the page, over the host's message handler as the client calls it: the check, then at once the install of what
// it offered, then at once the restart. The restart takes the driver's session with it before a script's answer
// gets out, so the marks leave first through the host's own HTTP client, to `marcas` on this runner (one loopback
// request inside the timed span); only a failure answers the script.
const atualizarComoOCliente = `
  const [marcasPara, feito] = arguments;
  const agora = () => performance.timeOrigin + performance.now();
  const chamar = async (caminho, args) => {
    const { status, texto } = await window.webkit.messageHandlers.ponte.postMessage({ caminho, corpo: JSON.stringify(args), chave: window.__chaveDaPonte });
    if (status < 200 || status > 299) throw caminho + ": " + texto;
    return texto === "" ? null : JSON.parse(texto);
  };
  (async () => {
    const marcas = { procurar: agora() };
    const oferta = await chamar("shell/atualizacao_procurar", {});
    marcas.oferta = agora();
    if (!oferta) throw "a procura não ofereceu nada";
    await chamar("shell/atualizacao_instalar", { versao: oferta.versao });
    marcas.instalada = agora();
    const corpo = JSON.stringify({ ...marcas, versao: oferta.versao });
    await chamar("shell/http", { method: "POST", url: marcasPara, headers: {}, body: corpo, timeout: 5000, id: null });
    await chamar("shell/reiniciar", {});
  })().catch((erro) => feito({ erro: String(erro) }));
`;

// In the page: one host download of `url` into the Downloads folder, timed from the call to its answer.
const baixarPeloHost = `
  const [url, nome, feito] = arguments;
  const inicio = performance.now();
  window.webkit.messageHandlers.ponte
    .postMessage({ caminho: "salvar_em_downloads", corpo: JSON.stringify({ url, nome }), chave: window.__chaveDaPonte })
    .then(({ status, texto }) => feito({ ms: performance.now() - inicio, status, corpo: JSON.parse(texto) }))
    .catch((erro) => feito({ ms: 0, status: 0, corpo: String(erro) }));
`;

interface Marcas {
  procurar: number;
  oferta: number;
  instalada: number;
  versao: string;
}

/** The window watch (vigia_das_janelas.c): the ids of the app's windows mapped when it began, and what came after. */
class VigiaDasJanelas {
  readonly existentes = new Set<string>();
  readonly mapeadas: { em: number; id: string; pid: number }[] = [];
  /** The first unmap or destroy of each id. */
  readonly desfeitas = new Map<string, number>();

  private constructor(private readonly processo: ChildProcess) {}

  static async iniciar(programa: string): Promise<VigiaDasJanelas> {
    const processo = spawn(programa, [], { stdio: ["ignore", "pipe", "inherit"] });
    const vigia = new VigiaDasJanelas(processo);
    const leitor = createInterface({ input: processo.stdout as NodeJS.ReadableStream });
    await new Promise<void>((resolve, reject) => {
      processo.once("exit", () => reject(new Error("a vigia das janelas terminou antes de começar")));
      leitor.on("line", (linha) => {
        const [tipo, a, b, c] = linha.split(" ");
        if (tipo === "pronto") resolve();
        else if (tipo === "existente" && a) vigia.existentes.add(a);
        else if (tipo === "mapeada" && b) vigia.mapeadas.push({ em: Number(a), id: b, pid: Number(c) });
        else if (tipo === "desfeita" && b && !vigia.desfeitas.has(b)) vigia.desfeitas.set(b, Number(a));
      });
    });
    return vigia;
  }

  encerrar() {
    this.processo.kill();
  }
}

function executavelDe(pid: number): string | undefined {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return undefined;
  }
}

/** Where the page posts its marks: each round's arrive once, with the runner's time of arrival. */
class ReceptorDeMarcas {
  private esperando: ((marcas: { corpo: Marcas; em: number }) => void) | null = null;

  private constructor(
    private readonly servidor: Server,
    readonly url: string,
  ) {}

  static async iniciar(): Promise<ReceptorDeMarcas> {
    const servidor = createServer();
    await new Promise<void>((resolve) => servidor.listen(0, "127.0.0.1", resolve));
    const endereco = servidor.address() as { port: number };
    const receptor = new ReceptorDeMarcas(servidor, `http://127.0.0.1:${endereco.port}/marcas`);
    servidor.on("request", (pedido, resposta) => {
      const em = agora();
      let texto = "";
      pedido.on("data", (parte) => (texto += parte));
      pedido.on("end", () => {
        resposta.end();
        receptor.esperando?.({ corpo: JSON.parse(texto) as Marcas, em });
        receptor.esperando = null;
      });
    });
    return receptor;
  }

  proximas(): Promise<{ corpo: Marcas; em: number }> {
    return new Promise((resolve) => {
      this.esperando = resolve;
    });
  }

  encerrar() {
    this.servidor.close();
  }
}

async function pedidos(servidor: ServidorDeReferencia, rota: string): Promise<number> {
  const { entradas } = await servidor.dev<{ entradas: { rota?: string | null }[] }>("GET", "diario?tipo=rest");
  return entradas.filter((e) => e.rota === rota).length;
}

async function curl(url: string): Promise<number> {
  const { stdout } = await executar("curl", ["-sf", "-o", "/dev/null", "-w", "%{time_total}", url]);
  return Number(stdout) * 1000;
}

interface Rodada {
  total: number;
  procura: number;
  instalacao: number;
  ateSair: number;
  marcas: number;
  ateMapear: number;
  host: number[];
  curl: number[];
}

async function rodada(
  servidor: ServidorDeReferencia,
  info: InfoDaAtualizacao,
  vigia: string,
  receptor: ReceptorDeMarcas,
): Promise<Rodada> {
  const pacote = info.pacote as NonNullable<InfoDaAtualizacao["pacote"]>;
  const manifestos = await pedidos(servidor, ROTA_DO_MANIFESTO);
  const pagina = await Pagina.abrir(servidor.origem, criarCasa(), {
    DOVURO_ATUALIZACAO_MANIFESTO: info.manifesto,
    DOVURO_ATUALIZACAO_CHAVE: info.chavePublica,
  });
  let janelas: VigiaDasJanelas | undefined;
  try {
    // The page's own quiet check comes 8 s after it starts; let it pass, so the timed check runs alone.
    const limite = Date.now() + 30_000;
    while ((await pedidos(servidor, ROTA_DO_MANIFESTO)) === manifestos) {
      if (Date.now() > limite) throw new Error("a procura silenciosa da página não veio em 30 s");
      await dormir(200);
    }

    const host: number[] = [];
    const nus: number[] = [];
    for (let i = 0; i < DOWNLOADS_POR_RODADA; i++) {
      const r = await pagina.sessao.executarAssincrono<{ ms: number; status: number; corpo: unknown }>(baixarPeloHost, [
        pacote.url,
        `pacote-${i + 1}.tar.gz`,
      ]);
      if (r.status !== 200) throw new Error(`salvar_em_downloads: ${JSON.stringify(r.corpo)}`);
      const tamanho = statSync(r.corpo as string).size;
      if (tamanho !== pacote.bytes) throw new Error(`o host baixou ${tamanho} bytes de ${pacote.bytes}`);
      host.push(r.ms);
      nus.push(await curl(pacote.url));
    }

    const relogios = await compararRelogios(pagina);
    janelas = await VigiaDasJanelas.iniciar(vigia);
    if (janelas.existentes.size === 0) throw new Error("nenhuma janela do app à vista antes da atualização");
    const chegada = receptor.proximas();
    // The script answers only a failure; the session it ran in ends with the restart.
    const falhou = pagina.sessao.executarAssincrono<{ erro: string }>(atualizarComoOCliente, [receptor.url]).then(
      (r) => Promise.reject(new Error(`a atualização falhou: ${r.erro}`)),
      () => new Promise<never>(() => {}),
    );
    const esgotado = dormir(60_000).then(() => Promise.reject(new Error("as marcas da página não vieram em 60 s")));
    const { corpo: resposta, em: marcasChegaram } = await Promise.race([chegada, falhou, esgotado as Promise<never>]);
    // Onto the runner's clock, which the window watch also reads.
    const [procurar, oferta, instalada] = [resposta.procurar, resposta.oferta, resposta.instalada].map(
      (t) => t - relogios.diferenca,
    ) as [number, number, number];

    const instalado = path.join(pagina.pastaDeDados, "versoes", resposta.versao, "dovuro-zezirezov");
    const vistas = janelas;
    const fim = Date.now() + 40_000;
    // The new program's window may get an id of the old one's: the X server hands a new client the ids a gone one
    // used. So a window counts as new once every old one is gone, and when its owner runs the installed program.
    const saida = () => Math.max(...[...vistas.existentes].map((id) => vistas.desfeitas.get(id) ?? Number.NaN));
    let nova: (typeof vistas.mapeadas)[number] | undefined;
    while (!nova && Date.now() < fim) {
      const saiu = saida();
      nova = vistas.mapeadas.find((m) => m.em > saiu && executavelDe(m.pid) === instalado);
      if (!nova) await dormir(20);
    }
    if (!nova) throw new Error(`nenhuma janela de ${instalado} em 40 s`);
    const saiu = saida();
    return {
      total: nova.em - procurar,
      procura: oferta - procurar,
      instalacao: instalada - oferta,
      ateSair: saiu - instalada,
      marcas: marcasChegaram - instalada,
      ateMapear: nova.em - saiu,
      host,
      curl: nus,
    };
  } finally {
    janelas?.encerrar();
    await pagina.encerrar();
  }
}

const faixa = (valores: number[]) => `${ms(Math.min(...valores))} a ${ms(Math.max(...valores))}`;

/**
 * A reference server of its own, whose package carries the next version's binary stripped as a release installs it
 * (the build's keeps its debug information, 44 MB, which alone would make a 16 MB package): padded, the package is
 * the 10 MB the figure is about.
 */
async function servidorDoPacote(pasta: string): Promise<ServidorDeReferencia> {
  const despido = path.join(pasta, "dovuro-zezirezov");
  await executar("strip", ["-o", despido, path.join(construcao, "host/proxima/dovuro-zezirezov")]);
  const antes = process.env.DOVURO_BINARIO_PROXIMO;
  process.env.DOVURO_BINARIO_PROXIMO = despido;
  try {
    return await ServidorDeReferencia.iniciar();
  } finally {
    if (antes === undefined) delete process.env.DOVURO_BINARIO_PROXIMO;
    else process.env.DOVURO_BINARIO_PROXIMO = antes;
  }
}

export async function atualizacao(rodadas: number) {
  const versao = (await executar(path.join(construcao, "host/proxima/dovuro-zezirezov"), ["--versao"])).stdout.trim();
  const pasta = mkdtempSync(path.join(tmpdir(), "dz-bench-"));
  const vigia = path.join(pasta, "vigia_das_janelas");
  await executar("cc", [
    "-std=c2x",
    "-O2",
    "-o",
    vigia,
    path.join(import.meta.dirname, "vigia_das_janelas.c"),
    "-lX11",
  ]);
  const servidor = await servidorDoPacote(pasta);
  const receptor = await ReceptorDeMarcas.iniciar();
  try {
    await servidor.dev("POST", "atualizacao", { versao, preenchimentoBytes: PREENCHIMENTO });
    const info = await servidor.dev<InfoDaAtualizacao>("GET", "atualizacao");
    if (!info.pacote) throw new Error("o servidor não tem o binário da próxima versão para empacotar");
    console.log(
      `\natualização: da procura à janela da versão ${versao} reiniciada, pacote de ${info.pacote.bytes} bytes, ${rodadas} rodadas`,
    );
    const feitas: Rodada[] = [];
    for (let i = 0; i < rodadas; i++) {
      const r = await rodada(servidor, info, vigia, receptor);
      feitas.push(r);
      console.log(
        `  rodada ${i + 1}: ${ms(r.total)} (procura ${ms(r.procura)}, download+verificação+instalação ${ms(r.instalacao)}, à saída do processo antigo ${ms(r.ateSair)}, à janela nova ${ms(r.ateMapear)}); pelo host ${r.host.map(ms).join(", ")}; curl ${r.curl.map(ms).join(", ")}`,
      );
    }
    imprimir(feitas);
  } finally {
    receptor.encerrar();
    await servidor.encerrar();
    rmSync(pasta, { recursive: true, force: true });
  }
}

function imprimir(feitas: Rodada[]) {
  const de = (parte: (r: Rodada) => number[]) => feitas.flatMap(parte);
  const total = de((r) => [r.total]);
  const host = de((r) => r.host);
  const nu = de((r) => r.curl);
  const [figura, piso, pisoNu] = [mediana(total), mediana(host), mediana(nu)];
  console.log(`  da procura à janela reiniciada: mediana ${ms(figura)} (${faixa(total)})`);
  for (const [nome, parte] of [
    ["procura", (r: Rodada) => [r.procura]],
    ["download, verificação e instalação", (r: Rodada) => [r.instalacao]],
    ["da instalação ao processo antigo sem janelas (as marcas saem, o reinício, a saída)", (r: Rodada) => [r.ateSair]],
    ["  (disso, as marcas da página chegando a este medidor)", (r: Rodada) => [r.marcas]],
    ["daí à janela nova mapeada", (r: Rodada) => [r.ateMapear]],
  ] as const)
    console.log(`    ${nome}: mediana ${ms(mediana(de(parte)))} (${faixa(de(parte))})`);
  console.log(`  piso, o mesmo pacote pelo cliente HTTP do host: mediana ${ms(piso)} (${faixa(host)})`);
  console.log(`  referência, curl nu: mediana ${ms(pisoNu)} (${faixa(nu)})`);
  console.log(`  razão ${(figura / piso).toFixed(2)} (meta ≤ 2); ao curl ${(figura / pisoNu).toFixed(2)}`);
}
