// The app signed in for a long time under a stream of messages from someone else (spread over many conversations,
// with the list showing and one of them open, and every minute the settings, the photo viewer, the conversation and
// a search of the list opened and closed): the host's and the web process's private memory each minute, the
// longest stretch the host's GTK main loop and the page's main thread were held, and at the end every message the
// stream sent looked up in the store. The floors: memory in the stream's first minute, and the same two watches over
// a minute of the same app signed in and left alone just before the stream starts.
import { mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, statSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import { binarioDoApp, dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import type { Pagina } from "../../e2e/apoio/pagina";
import { anotarComandos, esperarSossego, resumoDosComandos, tirarComandos } from "./comandos.mts";
import { agora, ms, prepararConta, quantil, vigiarTarefas } from "./comum.mts";
import { comComentario, fotoBase } from "./foto_recebida.mts";

export interface OpcoesDoSoak {
  minutos: number;
  porSegundo: number;
  conversas: number;
}

const MINUTO = 60_000;
const AMOSTRA = 5_000;
// The minutes whose memory the summary shows, besides the last.
const MARCOS = [1, 10, 20, 30];
const TECLA = { Escape: "\uE00C", Control: "\uE009" } as const;

/** Waits until the selector matches (or, with `sumir`, until it no longer does); false after 10 s. */
const esperarSeletor = (pagina: Pagina, seletor: string, sumir = false) =>
  pagina
    .esperar(
      seletor,
      `const achado = document.querySelector(arguments[0]) !== null; return achado !== arguments[1] ? true : null;`,
      10_000,
      [seletor, sumir],
    )
    .then(
      () => true,
      () => false,
    );

/**
 * What a user does now and then, once: the settings opened and closed with Ctrl+, and Escape, the open
 * conversation's photo in the viewer and out of it, the conversation closed with Escape and opened again from its
 * row, and the list searched and cleared. Answers the steps that did not go through.
 */
async function rodarTelas(pagina: Pagina, aberta: string): Promise<string[]> {
  const falhas: string[] = [];
  const semFoco = `document.activeElement?.blur();`;
  await pagina.executar(semFoco);
  await pagina.teclar(TECLA.Control, ",");
  const dialogo = '[role="dialog"][aria-modal="true"]';
  if (!(await esperarSeletor(pagina, dialogo))) falhas.push("ajustes abertos");
  await pagina.teclar(TECLA.Escape);
  if (!(await esperarSeletor(pagina, dialogo, true))) falhas.push("ajustes fechados");

  await pagina.executar(
    `const b = [...document.querySelectorAll('[data-teste="mensagens"] button.midia')].at(-1); b?.scrollIntoView(); b?.click();`,
  );
  const visor = '[data-teste="visualizador"]';
  if (!(await esperarSeletor(pagina, visor))) falhas.push("visualizador aberto");
  await pagina.teclar(TECLA.Escape);
  if (!(await esperarSeletor(pagina, visor, true))) falhas.push("visualizador fechado");

  await pagina.executar(semFoco);
  await pagina.teclar(TECLA.Escape);
  const ativa = `[data-conversa="${aberta}"].ativa`;
  if (!(await esperarSeletor(pagina, ativa, true))) falhas.push("conversa fechada");
  await pagina.executar(`document.querySelector('[data-conversa="${aberta}"]')?.click();`);
  if (!(await esperarSeletor(pagina, ativa))) falhas.push("conversa aberta de novo");

  const buscar = (termo: string) => `
    const campo = document.querySelector('[data-teste="busca"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(campo, ${JSON.stringify(termo)});
    campo.dispatchEvent(new Event("input", { bubbles: true }));`;
  await pagina.executar(buscar("Turma 1"));
  await dormir(1_000);
  await pagina.executar(buscar(""));
  if (!(await esperarSeletor(pagina, ativa))) falhas.push("lista de volta");
  return falhas;
}

interface Memoria {
  /** Private_Clean + Private_Dirty: the pages no other process maps. */
  privada: number;
  /**
   * Its anonymous part. A library's pages count as private only while no other process maps them, so the rest moves
   * with whatever else runs on the machine.
   */
  anonima: number;
}

/** A process's memory, in bytes, from its smaps_rollup. */
function memoriaDe(pid: number): Memoria {
  const texto = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kb = (campo: string) => Number(new RegExp(`^${campo}:\\s+(\\d+) kB$`, "m").exec(texto)?.[1] ?? Number.NaN);
  return { privada: (kb("Private_Clean") + kb("Private_Dirty")) * 1024, anonima: kb("Anonymous") * 1024 };
}

const processos = () =>
  readdirSync("/proc")
    .filter((nome) => /^\d+$/.test(nome))
    .map(Number);

/** The app's process (its binary, with `casa` as HOME) and its WebKitWebProcess children. */
function processosDoApp(casa: string): { host: number; web: number[] } {
  const binario = realpathSync(binarioDoApp);
  const host = processos().find((pid) => {
    try {
      return (
        readlinkSync(`/proc/${pid}/exe`) === binario &&
        readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`HOME=${casa}`)
      );
    } catch {
      return false; // gone, or not ours
    }
  });
  if (host === undefined) throw new Error("o processo do app não foi achado");
  const web = processos().filter((pid) => {
    try {
      const estado = readFileSync(`/proc/${pid}/stat`, "utf8");
      // "pid (comm) state ppid ...": the name may hold spaces, so read after its closing parenthesis.
      const ppid = Number(estado.slice(estado.lastIndexOf(")") + 2).split(" ")[1]);
      return ppid === host && estado.includes("(WebKitWebProces");
    } catch {
      return false;
    }
  });
  if (web.length === 0) throw new Error("o processo web do app não foi achado");
  return { host, web };
}

/** Each line the host's loop watch appends once a second: its wall-clock time and the longest it ran late, in ms. */
function lerVigiaDoLaco(arquivo: string): { em: number; atraso: number }[] {
  return readFileSync(arquivo, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((linha) => {
      const [em, atraso] = linha.split(" ").map(Number);
      return { em: em ?? 0, atraso: (atraso ?? 0) / 1000 };
    });
}

/** The loop watch's seconds that ended inside [de, ate). */
const segundosEntre = (arquivo: string, de: number, ate: number) =>
  lerVigiaDoLaco(arquivo)
    .filter((s) => s.em > de && s.em <= ate)
    .map((s) => s.atraso);

// In the page: what it holds that a leak would grow (elements, bubbles drawn), then the watch's longest stretch
// since the last read, starting it again.
const lerPagina = `
  const v = window.__vigia;
  const lido = {
    maior: v.maior, longas: v.longas,
    elementos: document.getElementsByTagName("*").length,
    bolhas: document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]').length,
  };
  v.maior = 0;
  v.longas = 0;
  return lido;
`;

interface LidoDaPagina {
  maior: number;
  longas: number;
  elementos: number;
  bolhas: number;
}

/** Every text of the conversation's stored messages, paging back from the newest. */
interface Guardada {
  id: number | null;
  content: string | null;
}

async function textosGuardados(pagina: Pagina, conversa: string): Promise<string[]> {
  const textos: string[] = [];
  let antesDe: number | null = null;
  for (;;) {
    const resposta: { status: number; corpo: Guardada[] } = await pagina.host<Guardada[]>("mensagens", {
      conversa,
      antesDe,
      limite: 500,
    });
    if (resposta.status !== 200) throw new Error(`mensagens: ${JSON.stringify(resposta.corpo)}`);
    for (const m of resposta.corpo) if (m.content) textos.push(m.content);
    const maisVelha: number | null = resposta.corpo.find((m) => m.id !== null)?.id ?? null;
    if (resposta.corpo.length < 500 || maisVelha === null) return textos;
    antesDe = maisVelha;
  }
}

/** How many of the sent texts the store holds, and how many it holds more than once. */
async function contarGuardadas(pagina: Pagina, conversas: string[], enviadas: Set<string>) {
  const vistas = new Map<string, number>();
  for (const conversa of conversas)
    for (const texto of await textosGuardados(pagina, conversa))
      if (enviadas.has(texto)) vistas.set(texto, (vistas.get(texto) ?? 0) + 1);
  return { guardadas: vistas.size, repetidas: [...vistas.values()].filter((n) => n > 1).length };
}

/** The store's file and its write-ahead log: what the host's page cache and its mapping of the file grow with. */
const tamanhoDoBanco = (pasta: string) =>
  readdirSync(pasta)
    .filter((nome) => /\.db(-wal)?$/.test(nome))
    .reduce((soma, nome) => soma + statSync(path.join(pasta, nome)).size, 0);

const mb = (bytes: number) => `${(bytes / 2 ** 20).toFixed(1)} MB`;
const descrever = (amostras: Memoria[]) =>
  `${mb(mediana(amostras.map((a) => a.privada)))} (anônima ${mb(mediana(amostras.map((a) => a.anonima)))})`;
const crescimento = (de: number, para: number) => `${(((para - de) / de) * 100).toFixed(1)} %`;
const mediana = (valores: number[]) => quantil(valores, 0.5);
const maximo = (valores: number[]) => (valores.length === 0 ? Number.NaN : Math.max(...valores));

export async function soak(cenario: Cenario, opcoes: OpcoesDoSoak) {
  const { minutos, porSegundo, conversas: n } = opcoes;
  console.log(
    `\nsoak: ${minutos} minutos, ${porSegundo} mensagens por segundo sobre ${n} conversas, a lista à mostra e uma conversa aberta`,
  );
  const arquivoDoLaco = path.join(mkdtempSync(path.join(tmpdir(), "dz-soak-")), "laco");
  writeFileSync(arquivoDoLaco, "");
  const { pagina, conversas } = await prepararConta(cenario, n, { DOVURO_VIGIA_DO_LACO: arquivoDoLaco });
  try {
    const pids = processosDoApp(pagina.casa);
    console.log(`  processos: host ${pids.host}, web ${pids.web.join(", ")}`);
    const vivos = () =>
      [pids.host, ...pids.web].every((pid) => {
        try {
          process.kill(pid, 0);
          return true;
        } catch {
          return false;
        }
      });
    const memoria = () => ({
      host: memoriaDe(pids.host),
      web: pids.web
        .map(memoriaDe)
        .reduce((a, b) => ({ privada: a.privada + b.privada, anonima: a.anonima + b.anonima })),
    });

    // The open conversation: one of the stream's whose row is drawn.
    const linhas = await pagina.linhas();
    const aberta = linhas.find((l) => conversas.includes(l.id))?.id;
    if (!aberta) throw new Error("nenhuma conversa do fluxo está desenhada na lista");
    await pagina.focar();
    await pagina.executar(`document.querySelector('[data-conversa="${aberta}"]').click();`);
    await pagina.esperar(
      "a conversa aberta",
      `return document.querySelector('[data-conversa="${aberta}"].ativa') ? true : null;`,
    );
    // A photo in it, for the viewer.
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: aberta,
      type: "IMAGE",
      content: "Foto do soak",
      attachments: [
        {
          type: "IMAGE",
          fileName: "soak.jpg",
          mimeType: "image/jpeg",
          width: 1280,
          height: 960,
          base64: comComentario(await fotoBase(), `soak ${Date.now()}`).toString("base64"),
        },
      ],
    });
    await pagina.esperar(
      "a foto na conversa aberta",
      `return document.querySelector('[data-teste="mensagens"] button.midia') ? true : null;`,
      30_000,
    );
    await pagina.executar(anotarComandos);
    await esperarSossego(pagina);

    // The floor: the same watches over the app signed in and left alone.
    await pagina.executar(vigiarTarefas);
    const inicioParado = agora();
    const memoriaParada: { host: Memoria; web: Memoria }[] = [];
    while (agora() - inicioParado < MINUTO) {
      memoriaParada.push(memoria());
      await dormir(AMOSTRA);
    }
    const parado = await pagina.executar<LidoDaPagina>(lerPagina);
    const lacoParado = segundosEntre(arquivoDoLaco, inicioParado, agora());
    await tirarComandos(pagina);
    console.log(
      `  parado por 1 minuto: laço do host no máximo ${ms(maximo(lacoParado))}, página ${ms(parado.maior)}; host ${descrever(memoriaParada.map((m) => m.host))}, web ${descrever(memoriaParada.map((m) => m.web))}`,
    );

    // The stream: message i leaves at its own time on the wall clock, whatever the app or the server still owes.
    const intervalo = 1000 / porSegundo;
    const total = minutos * 60 * porSegundo;
    const enviadas = new Set<string>();
    const pedidos: Promise<void>[] = [];
    let falhas = 0;
    const inicio = agora();
    const fluxo = (async () => {
      for (let i = 0; i < total; i++) {
        await dormir(Math.max(0, inicio + i * intervalo - agora()));
        const texto = `Fluxo ${i + 1}`;
        pedidos.push(
          cenario.servidor.enviarComo(semente.bruno, conversas[i % n] as string, texto).then(
            () => void enviadas.add(texto),
            () => void falhas++,
          ),
        );
      }
      await Promise.all(pedidos);
    })();

    interface Minuto {
      host: Memoria[];
      web: Memoria[];
      laco: number[];
      pagina: LidoDaPagina;
    }
    const porMinuto: Minuto[] = [];
    const comandosPorMinuto: string[] = [];
    const banco: number[] = [];
    const falhasDasTelas: string[] = [];
    for (let m = 0; m < minutos; m++) {
      const fim = inicio + (m + 1) * MINUTO;
      const amostras: { host: Memoria; web: Memoria }[] = [];
      // Half way into the minute, so its samples hold the screens opened and the time after.
      const telas = (async () => {
        await dormir(Math.max(0, inicio + m * MINUTO + MINUTO / 2 - agora()));
        for (const f of await rodarTelas(pagina, aberta)) falhasDasTelas.push(`minuto ${m + 1}: ${f}`);
      })();
      while (agora() < fim && vivos()) {
        amostras.push(memoria());
        await dormir(Math.min(AMOSTRA, Math.max(0, fim - agora())));
      }
      if (!vivos()) {
        // Nothing more to read: say so, with the minutes measured, rather than lose them.
        console.log(`  o processo do app sumiu no minuto ${m + 1}; o fluxo segue até o fim sem medidas`);
        for (const nome of ["host", "web"] as const)
          console.log(
            `    ${nome} nos minutos medidos: ${porMinuto.map((x, i) => `${i + 1}: ${descrever(x[nome])}`).join("; ")}`,
          );
        await telas.catch(() => {});
        await fluxo;
        return;
      }
      await telas;
      const lido = await pagina.executar<LidoDaPagina>(lerPagina);
      banco.push(tamanhoDoBanco(pagina.pastaDeDados));
      comandosPorMinuto.push(resumoDosComandos(await tirarComandos(pagina)));
      const minuto: Minuto = {
        host: amostras.map((a) => a.host),
        web: amostras.map((a) => a.web),
        laco: segundosEntre(arquivoDoLaco, inicio + m * MINUTO, fim),
        pagina: lido,
      };
      porMinuto.push(minuto);
      console.log(
        `  minuto ${m + 1}: ${enviadas.size} enviadas; host ${descrever(minuto.host)}, web ${descrever(minuto.web)}; maior trecho: laço ${ms(maximo(minuto.laco))}, página ${ms(lido.maior)}; ${lido.elementos} elementos, ${lido.bolhas} bolhas`,
      );
    }
    await fluxo;
    const fimDoFluxo = agora();

    // Nothing lost: every sent text in the store, once the app has taken up what it still owed.
    let contagem = await contarGuardadas(pagina, conversas, enviadas);
    while (contagem.guardadas < enviadas.size && agora() - fimDoFluxo < 60_000) {
      await dormir(1_000);
      contagem = await contarGuardadas(pagina, conversas, enviadas);
    }
    const atraso = agora() - fimDoFluxo;

    // A minute at rest again: what the stream left behind once the app has nothing to do.
    const depois: { host: Memoria; web: Memoria }[] = [];
    const inicioDoDescanso = agora();
    while (agora() - inicioDoDescanso < MINUTO) {
      depois.push(memoria());
      await dormir(AMOSTRA);
    }

    const [primeiro, ultimo] = [porMinuto[0] as Minuto, porMinuto[porMinuto.length - 1] as Minuto];
    const lacoInteiro = porMinuto.flatMap((m) => m.laco);
    const paginaMaior = maximo(porMinuto.map((m) => m.pagina.maior));
    console.log(
      `\n  memória privada (Private_Clean + Private_Dirty, mediana das amostras de ${AMOSTRA / 1000} s do minuto):`,
    );
    for (const nome of ["host", "web"] as const)
      for (const parte of ["privada", "anonima"] as const) {
        const [de, para] = [primeiro, ultimo].map((m) => mediana(m[nome].map((a) => a[parte]))) as [number, number];
        console.log(
          `    ${nome}, ${parte === "privada" ? "privada" : "só a anônima"}: minuto 1 ${mb(de)} (piso), minuto ${minutos} ${mb(para)}; crescimento ${crescimento(de, para)}, razão ${(para / de).toFixed(3)}${parte === "privada" ? " (meta < 15 %)" : ""}`,
        );
      }
    const marcos = [...new Set([...MARCOS.filter((m) => m <= minutos), minutos])];
    for (const nome of ["host", "web"] as const)
      console.log(
        `    ${nome} nos minutos ${marcos.join(", ")}: ${marcos.map((m) => descrever((porMinuto[m - 1] as Minuto)[nome])).join("; ")}`,
      );
    if (minutos > 10) {
      for (const nome of ["host", "web"] as const)
        for (const parte of ["privada", "anonima"] as const) {
          const [de, para] = [porMinuto[9] as Minuto, ultimo].map((m) => mediana(m[nome].map((a) => a[parte]))) as [
            number,
            number,
          ];
          console.log(
            `    ${nome}, ${parte === "privada" ? "privada" : "só a anônima"}, do minuto 10 ao ${minutos}: ${mb(de)} → ${mb(para)}, crescimento ${crescimento(de, para)} (meta < 3 %)`,
          );
        }
    }
    const soma = ["host", "web"].reduce(
      (total, nome) => total + mediana(ultimo[nome as "host" | "web"].map((a) => a.privada)),
      0,
    );
    console.log(
      `    host + web, privada no minuto ${minutos}: ${mb(soma)} (meta < 150 MB); as telas abertas e fechadas a cada minuto${falhasDasTelas.length === 0 ? " sem falha" : `, falharam: ${falhasDasTelas.join("; ")}`}`,
    );
    console.log(
      `    parado de novo por 1 minuto depois do fluxo: host ${descrever(depois.map((m) => m.host))}, web ${descrever(depois.map((m) => m.web))}`,
    );
    console.log(
      `    o banco (arquivo e WAL): ${mb(banco[0] ?? Number.NaN)} no fim do minuto 1, ${mb(banco[banco.length - 1] ?? Number.NaN)} no fim`,
    );
    console.log(
      `  maior trecho do laço principal do host: ${ms(maximo(lacoInteiro))} (p99 dos segundos ${ms(quantil(lacoInteiro, 0.99))}); piso, parado: ${ms(maximo(lacoParado))} (p99 ${ms(quantil(lacoParado, 0.99))}); razão ${(maximo(lacoInteiro) / maximo(lacoParado)).toFixed(2)}`,
    );
    console.log(
      `  maior trecho do fio principal da página: ${ms(paginaMaior)}; piso, parado: ${ms(parado.maior)}; razão ${(paginaMaior / parado.maior).toFixed(2)}`,
    );
    console.log(`  comandos do host no minuto 1: ${comandosPorMinuto[0]}`);
    console.log(`  comandos do host no minuto ${minutos}: ${comandosPorMinuto[comandosPorMinuto.length - 1]}`);
    console.log(
      `  mensagens: ${enviadas.size} enviadas (${falhas} pedidos recusados pelo servidor), ${contagem.guardadas} no banco, ${contagem.repetidas} repetidas; contadas ${(atraso / 1000).toFixed(1)} s depois da última (meta: nenhuma perdida)`,
    );
    console.log(
      `  carga da máquina ao fim (1, 5, 15 min): ${loadavg()
        .map((c) => c.toFixed(1))
        .join(", ")}`,
    );
  } finally {
    await pagina.encerrar();
  }
}
