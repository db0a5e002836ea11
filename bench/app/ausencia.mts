// Catch-up after time away: an account stored with 200 more conversations and the app closed; meanwhile 5 000
// messages arrive over those conversations, 50 of them photos into the first one. Then the app starts (through
// WebDriver, with marcas_da_partida.c preloaded so every host command is timed from the host's side) and is timed
// from its start to the list painted with the newest message, to the store holding all 5 000 (the answer of the
// last `ingerir`, checked by reading every conversation back), and to the photos of the first conversation, opened
// once the list shows, painted. Also the page's longest stretch meanwhile. The floor, in the same run: the same
// sync pages fetched by a bare REST client, plus the host's `ingerir` of them alone (a copy of the store as it was
// before, in an app with no server to reach), plus the same start with nothing waiting.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { apagarCasa, dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import { Pagina } from "../../e2e/apoio/pagina";
import { agora, clienteNu, ms, prepararConta, vigiarPrevia, vigiarTarefas } from "./comum.mts";
import { comComentario, fotoBase } from "./foto_recebida.mts";
import { compilar } from "./partida.mts";

const MENSAGENS = 5_000;
const CONVERSAS = 200;
const FOTOS = 50;

/** The 5 000 messages; every hundredth goes to the first conversation as a photo, and the last, a text, too. */
async function chegarNaAusencia(cenario: Cenario, conversas: string[]): Promise<{ conversa: string; texto: string }> {
  const base = await fotoBase();
  const passo = Math.floor(MENSAGENS / FOTOS);
  let proxima = 0;
  const mandar = async () => {
    while (proxima < MENSAGENS - 1) {
      const i = proxima++;
      const texto = `Na ausência ${i + 1}`;
      if (i % passo === passo - 1) {
        await cenario.servidor.dev("POST", "mensagens", {
          de: semente.bruno,
          conversationId: conversas[0],
          type: "IMAGE",
          content: texto,
          attachments: [
            {
              type: "IMAGE",
              fileName: `ausencia-${i + 1}.jpg`,
              mimeType: "image/jpeg",
              width: 1280,
              height: 960,
              base64: comComentario(base, `foto ${i + 1}, ${Date.now()}`).toString("base64"),
            },
          ],
        });
      } else await cenario.servidor.enviarComo(semente.bruno, conversas[i % CONVERSAS] as string, texto);
    }
  };
  await Promise.all(Array.from({ length: 8 }, mandar));
  const ultima = { conversa: conversas[0] as string, texto: `Na ausência ${MENSAGENS}` };
  await cenario.servidor.enviarComo(semente.bruno, ultima.conversa, ultima.texto);
  return ultima;
}

interface Marca {
  tipo: string;
  caminho: string;
  em: number;
}

/**
 * Over [de, ate]: per command, how many and the sum of their times from call to answer, and the time no command
 * was in flight (the page's own work and its waits).
 */
function resumoDoTrecho(marcas: Marca[], de: number, ate: number): string {
  const porCaminho = new Map<string, { n: number; soma: number }>();
  const abertas = new Map<string, number[]>();
  let emVoo = 0;
  let livre = 0;
  let desde = de;
  for (const m of marcas.filter((x) => x.em >= de && x.em <= ate).sort((a, b) => a.em - b.em)) {
    if (emVoo === 0) livre += m.em - desde;
    if (m.tipo === "chamada") {
      emVoo++;
      abertas.set(m.caminho, [...(abertas.get(m.caminho) ?? []), m.em]);
    } else {
      const inicio = abertas.get(m.caminho)?.shift();
      if (inicio === undefined) continue;
      emVoo--;
      const r = porCaminho.get(m.caminho) ?? { n: 0, soma: 0 };
      porCaminho.set(m.caminho, { n: r.n + 1, soma: r.soma + m.em - inicio });
    }
    desde = m.em;
  }
  return `${[...porCaminho.entries()]
    .sort(([, a], [, b]) => b.soma - a.soma)
    .map(([c, r]) => `${c} ${r.n}× ${ms(r.soma)}`)
    .join("; ")}; sem comando em voo ${ms(livre)}`;
}

/** Calls and answers of host commands from the preload's file. */
function comandosDasMarcas(arquivo: string): Marca[] {
  const chamadas = new Map<string, string>();
  const marcas: Marca[] = [];
  for (const linha of readFileSync(arquivo, "utf8").split("\n")) {
    const [tipo, id = "", a = "", b = ""] = linha.split(" ");
    if (tipo === "chamada") {
      chamadas.set(id, a);
      marcas.push({ tipo, caminho: a, em: Number(b) });
    } else if (tipo === "resposta") marcas.push({ tipo, caminho: chamadas.get(id) ?? "?", em: Number(a) });
  }
  return marcas;
}

interface Guardada {
  id: number | null;
  content: string | null;
}

/** How many of the texts "Na ausência i" the store holds, and how many more than once. */
async function contar(pagina: Pagina, conversas: string[]) {
  const vistas = new Map<string, number>();
  for (const conversa of conversas) {
    let antesDe: number | null = null;
    for (;;) {
      const r: { status: number; corpo: Guardada[] } = await pagina.host<Guardada[]>("mensagens", { conversa, antesDe, limite: 500 });
      for (const m of r.corpo)
        if (m.content?.startsWith("Na ausência ")) vistas.set(m.content, (vistas.get(m.content) ?? 0) + 1);
      const maisVelha: number | null = r.corpo.find((m) => m.id !== null)?.id ?? null;
      if (r.corpo.length < 500 || maisVelha === null) break;
      antesDe = maisVelha;
    }
  }
  return { guardadas: vistas.size, repetidas: [...vistas.values()].filter((n) => n > 1).length };
}

// In the page: once the column shows pictures, when every one of them in view is an `asset:` image loaded, and the
// frame after.
const vigiarFotos = `
  const relogio = () => performance.timeOrigin + performance.now();
  const f = (window.__fotos = { prontas: null, pintadas: null });
  const ver = () => {
    if (f.prontas !== null) return;
    const coluna = document.querySelector('[data-teste="mensagens"]');
    if (!coluna) return;
    const caixa = coluna.getBoundingClientRect();
    const emVista = [...coluna.querySelectorAll(".midia img")].filter((i) => {
      const r = i.getBoundingClientRect();
      return r.bottom > caixa.top && r.top < caixa.bottom;
    });
    if (emVista.length === 0 || !emVista.every((i) => i.src.startsWith("asset:") && i.complete && i.naturalWidth > 0)) return;
    f.prontas = relogio();
    f.quantas = emVista.length;
    observador.disconnect();
    document.removeEventListener("load", ver, true);
    Promise.all(emVista.map((i) => i.decode().catch(() => {}))).then(() =>
      requestAnimationFrame(() => setTimeout(() => (f.pintadas = relogio()), 0)),
    );
  };
  const observador = new MutationObserver(ver);
  observador.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["src"] });
  document.addEventListener("load", ver, true);
  ver();
`;

interface Inicio {
  pagina: Pagina;
  inicio: number;
  /** When the driven page answered its first script, and the frame after the newest row's preview. */
  navegada: number;
  lista: number;
}

/** The app started through WebDriver in `casa`, timed to the frame after the newest row shows its text. */
async function iniciar(
  cenario: Cenario,
  casa: string,
  ultima: { conversa: string; texto: string },
  ambiente: NodeJS.ProcessEnv,
): Promise<Inicio> {
  const inicio = agora();
  const pagina = await Pagina.abrir(cenario.servidor.origem, casa, ambiente);
  await pagina.executar(vigiarTarefas);
  await pagina.executar(vigiarPrevia, [ultima.conversa, ultima.texto]);
  const navegada = agora();
  const lista = await pagina.esperar<number>("a linha da mensagem mais nova", "return window.__mostrada;", 120_000);
  return { pagina, inicio, navegada, lista };
}

interface PaginaDeSync {
  messages?: unknown[];
  cursor?: string;
  hasMore?: boolean;
}

export async function ausencia(cenario: Cenario) {
  console.log(
    `\nvolta depois de um tempo fora: ${MENSAGENS} mensagens (${FOTOS} fotos) em ${CONVERSAS} conversas chegadas com o app fechado`,
  );
  const { pagina, conversas } = await prepararConta(cenario, CONVERSAS);
  const { pasta, marcas } = await compilar();
  const copia = mkdtempSync(path.join(tmpdir(), "dz-ausencia-"));
  try {
    await dormir(10_000);
    const cursor = (await pagina.host<string | null>("estado_ler", { chave: "cursor" })).corpo;
    await pagina.fechar();
    cpSync(pagina.casa, copia, { recursive: true });
    const inicioDaChegada = agora();
    const ultima = await chegarNaAusencia(cenario, conversas);
    console.log(`  mensagens mandadas ao servidor em ${((agora() - inicioDaChegada) / 1000).toFixed(1)} s`);

    // The figure.
    const arquivo = path.join(pasta, "marcas");
    writeFileSync(arquivo, "");
    const app = await iniciar(cenario, pagina.casa, ultima, { LD_PRELOAD: marcas, DZ_MARCAS: arquivo });
    await app.pagina.executar(`document.querySelector('[data-conversa="${conversas[0]}"]').click();`);
    await app.pagina.executar(vigiarFotos);
    const fotos = await app.pagina.esperar<{ pintadas: number; quantas: number }>(
      "as fotos da conversa aberta",
      "const f = window.__fotos; return f.pintadas !== null ? f : null;",
      120_000,
    );
    // The store is complete once the last ingest is answered and nothing more comes for 10 s.
    let ingestoes = comandosDasMarcas(arquivo).filter((m) => m.caminho === "ingerir" && m.tipo === "resposta");
    for (let quieto = 0; quieto < 10; ) {
      await dormir(1_000);
      const agoraVistas = comandosDasMarcas(arquivo).filter((m) => m.caminho === "ingerir" && m.tipo === "resposta");
      quieto = agoraVistas.length === ingestoes.length ? quieto + 1 : 0;
      ingestoes = agoraVistas;
    }
    const vigia = await app.pagina.executar<{ maior: number }>("return window.__vigia;");
    const contagem = await contar(app.pagina, conversas);
    const completo = Math.max(...ingestoes.map((m) => m.em));
    const todasAsMarcas = comandosDasMarcas(arquivo);
    const primeiraIngestao = Math.min(
      ...todasAsMarcas.filter((m) => m.caminho === "ingerir" && m.tipo === "chamada").map((m) => m.em),
    );
    const trecho = resumoDoTrecho(todasAsMarcas, primeiraIngestao, completo);
    const sincronia = todasAsMarcas
      .filter((m) => m.caminho === "ingerir")
      .map((m) => `${m.tipo === "chamada" ? "→" : "←"}${(m.em - app.inicio).toFixed(0)}`)
      .join(" ");
    await app.pagina.fechar();

    // Floor: the same start with nothing waiting.
    const parado = await iniciar(cenario, pagina.casa, ultima, {});
    await parado.pagina.fechar();

    // Floor: the same pages fetched by a bare REST client.
    const nu = await clienteNu(cenario.servidor);
    nu.fechar();
    const paginas: unknown[][] = [];
    const inicioDoGet = agora();
    let proximo: string | null = cursor;
    for (;;) {
      const url = new URL("/v1/sync", cenario.servidor.origem);
      if (proximo) url.searchParams.set("cursor", proximo);
      url.searchParams.set("limit", "500");
      const r = (await fetch(url, { headers: { Authorization: `Bearer ${nu.token}` } }).then((x) =>
        x.json(),
      )) as PaginaDeSync;
      paginas.push(r.messages ?? []);
      if (!r.hasMore || !r.cursor) break;
      proximo = r.cursor;
    }
    const get = agora() - inicioDoGet;

    // Floor: the host's ingest of those pages alone, in the store as it was, with no server to reach.
    const sozinho = await Pagina.abrir("http://127.0.0.1:9", copia);
    let ingestao = 0;
    try {
      await sozinho.esperar("as linhas", `return document.querySelector("[data-conversa]") ? true : null;`, 60_000);
      await dormir(2_000);
      for (const msgs of paginas) {
        const t = await sozinho.sessao.executarAssincrono<number>(
          `const [corpo, feito] = arguments;
           const inicio = performance.now();
           window.webkit.messageHandlers.ponte.postMessage({ caminho: "ingerir", corpo, chave: window.__chaveDaPonte }).then(
             (r) => feito(r.status === 200 ? performance.now() - inicio : -r.status), () => feito(-1));`,
          [JSON.stringify({ msgs, eu: semente.conta, aberta: null, fonte: "sync" })],
        );
        if (t < 0) throw new Error(`ingerir do piso respondeu ${-t}`);
        ingestao += t;
      }
    } finally {
      await sozinho.fechar().catch(() => {});
    }

    const inicioParado = parado.lista - parado.inicio;
    const piso = get + ingestao + inicioParado;
    const [lista, banco, fotosPintadas] = [app.lista - app.inicio, completo - app.inicio, fotos.pintadas - app.inicio];
    console.log(
      `  mensagens no banco: ${contagem.guardadas} de ${MENSAGENS}, ${contagem.repetidas} repetidas; ingerir chamado e respondido, ms desde o início: ${sincronia}`,
    );
    console.log(
      `  do início (a sessão do WebDriver pedida) à lista pintada com a mais nova: ${ms(lista)}; ao banco com todas: ${ms(banco)}; às ${fotos.quantas} fotos em vista da conversa aberta pintadas: ${ms(fotosPintadas)}`,
    );
    console.log(
      `  piso: ${paginas.length} páginas de sync num cliente REST nu ${ms(get)} + ingerir delas sozinho ${ms(ingestao)} + a mesma partida sem nada esperando ${ms(inicioParado)} = ${ms(piso)}`,
    );
    console.log(`  da primeira chamada de ingerir à última resposta, a soma dos tempos por comando: ${trecho}`);
    console.log(
      `  razão: banco com todas ${(banco / piso).toFixed(2)} (meta ≤ 1.3); lista com a mais nova ${(lista / piso).toFixed(2)}; fotos ${(fotosPintadas / piso).toFixed(2)}`,
    );
    console.log(
      `  maior trecho do fio principal da página durante a volta (desde a navegação, ${ms(app.navegada - app.inicio)} depois do início): ${ms(vigia.maior)} (meta < 50 ms)`,
    );
  } finally {
    rmSync(pasta, { recursive: true, force: true });
    apagarCasa(copia);
    apagarCasa(pagina.casa);
  }
}
