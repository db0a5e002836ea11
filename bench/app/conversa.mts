// A conversation in the real app: opening one with 10 000 stored messages (click to its newest page painted),
// paging back through 2 000 of them (the longest stretch the page's main thread was busy), and, in an open group
// of 2 000 messages, a live message to its bubble beside the same message's list row, a text from Enter to its
// bubble and to its "sent" mark beside the server's own acknowledgement time, and how often the open window read
// itself again from the store meanwhile.
import { dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import type { Pagina } from "../../e2e/apoio/pagina";
import {
  anotarComandos,
  type Comando,
  esperarSossego,
  partesDoTempo,
  primeiro,
  resumoDosComandos,
  tirarComandos,
} from "./comandos.mts";
import { agora, clienteNu, compararRelogios, ms, quantil, vigiarTarefas } from "./comum.mts";

const ARMAZENADAS = 10_000;
const POR_LOTE = 500;
// The open group of the live and send figures.
const DO_SERVIDOR = 2_000;

/**
 * A group of Ana and Bruno whose store holds `n` messages from Bruno, all read; answers its id and newest text.
 * `rotulo` goes into every text and `primeiro` is the first message's id, so two such groups differ.
 */
export async function conversaGrande(
  cenario: Cenario,
  pagina: Pagina,
  n: number,
  rotulo = "uma conversa longa",
  primeiro = 50_000_000,
): Promise<{ id: string; ultima: string }> {
  const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
    type: "GROUP",
    title: rotulo === "uma conversa longa" ? "Turma grande" : rotulo,
    members: [
      { userId: semente.bruno, role: "OWNER" },
      { userId: semente.conta, role: "MEMBER" },
    ],
  });
  await pagina.esperarLinhas("o grupo grande na lista", (linhas) => linhas.some((l) => l.id === grupo.id), 60_000);
  // Ids far above the server's, a minute apart, so the store pages them and the column draws day separators.
  const fim = Date.now() - 60_000;
  for (let lote = 0; lote < n; lote += POR_LOTE) {
    const msgs = Array.from({ length: Math.min(POR_LOTE, n - lote) }, (_, k) => {
      const i = lote + k;
      const quando = new Date(fim - (n - i) * 60_000).toISOString();
      return {
        id: primeiro + i,
        publicId: `bench_${grupo.id}_${i}`,
        conversationId: grupo.id,
        senderId: semente.bruno,
        senderName: "Bruno Lima",
        type: "TEXT",
        content: `Mensagem guardada ${i + 1} de ${rotulo}, com algum texto para ocupar a bolha`,
        attachments: [],
        reactions: [],
        createdAt: quando,
        updatedAt: quando,
      };
    });
    const resposta = await pagina.host("ingerir", { msgs, eu: semente.conta, aberta: null, fonte: "page" });
    if (resposta.status !== 200) throw new Error(`ingerir: ${JSON.stringify(resposta.corpo)}`);
  }
  await pagina.host("minha_leitura", { conversa: grupo.id, ate: primeiro + n - 1, eu: semente.conta });
  return { id: grupo.id, ultima: `Mensagem guardada ${n} de ${rotulo},` };
}

// In the page: clicks the row and records, once a bubble holds the text, the time of the frame after it painted.
const abrirEMedir = `
  const [id, texto] = arguments;
  window.__aberta = null;
  const mostra = () =>
    [...document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]')].some((e) => e.textContent.includes(texto));
  const inicio = performance.now();
  const anotar = () => requestAnimationFrame(() => setTimeout(() => (window.__aberta = performance.now() - inicio), 0));
  const observador = new MutationObserver(() => {
    if (!mostra()) return;
    observador.disconnect();
    anotar();
  });
  observador.observe(document.body, { subtree: true, childList: true, characterData: true });
  document.querySelector('[data-conversa="' + id + '"]').click();
`;

async function abrir(pagina: Pagina, grande: { id: string; ultima: string }, vezes: number) {
  const tempos: number[] = [];
  for (let i = 0; i < vezes; i++) {
    // Another conversation in between, so every opening starts from nothing.
    await pagina.executar(`document.querySelector('[data-conversa="${semente.direta}"]').click();`);
    await pagina.esperar(
      "a outra conversa",
      `return document.querySelector('[data-conversa="${semente.direta}"].ativa') ? true : null;`,
    );
    await dormir(300);
    await pagina.executar(abrirEMedir, [grande.id, grande.ultima]);
    tempos.push(await pagina.esperar<number>("a página mais nova", "return window.__aberta;", 20_000));
  }
  console.log(`\nabrir uma conversa com ${ARMAZENADAS} mensagens guardadas, ${vezes} vezes`);
  console.log(
    `  do clique à página mais nova pintada: p50 ${ms(quantil(tempos, 0.5))}, p95 ${ms(quantil(tempos, 0.95))} (meta p50 < 100 ms)`,
  );
}

async function rolar(pagina: Pagina, grande: { id: string; ultima: string }, alvo: number) {
  await pagina.executar(`document.querySelector('[data-conversa="${grande.id}"]').click();`);
  await pagina.esperar(
    "a conversa grande",
    `return document.querySelector('[data-conversa="${grande.id}"].ativa') ? true : null;`,
  );
  await dormir(1_000);
  // The column draws a window of what it loaded: the count is of the loaded messages.
  const contar = `return Number(document.querySelector('[data-teste="mensagens"]').dataset.carregadas);`;
  await pagina.executar(vigiarTarefas);
  // The floor: the same watch over the open conversation left alone while this harness polls it as below.
  for (let i = 0; i < 60; i++) {
    await pagina.executar<number>(contar);
    await dormir(50);
  }
  const parado = await pagina.executar<number>("const v = window.__vigia; const m = v.maior; v.maior = 0; return m;");
  const inicio = performance.now();
  let paginas = 0;
  let carregadas = await pagina.executar<number>(contar);
  while (carregadas < alvo && performance.now() - inicio < 120_000) {
    // A reader holding the wheel up: the top again every 50 ms until an older page lands.
    const antes = carregadas;
    for (let espera = 0; espera < 60 && carregadas === antes; espera++) {
      await pagina.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 0;`);
      await dormir(50);
      carregadas = await pagina.executar<number>(contar);
    }
    if (carregadas === antes) break;
    paginas++;
  }
  const vigia = await pagina.executar<{ maior: number; longas: number }>(
    "window.__vigia.parar = true; return window.__vigia;",
  );
  const desenhadas = await pagina.executar<number>(
    `return document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]').length;`,
  );
  console.log(
    `\nrolar para trás até ${alvo} mensagens: ${carregadas} carregadas (${desenhadas} desenhadas) depois de ${paginas} páginas`,
  );
  console.log(
    `  maior trecho do fio principal ocupado: ${ms(vigia.maior)} (meta < 50 ms)${vigia.longas ? `; maior tarefa longa ${ms(vigia.longas)}` : ""}`,
  );
  console.log(`  piso, o mesmo com a conversa parada: ${ms(parado)}; razão ${(vigia.maior / parado).toFixed(2)}`);
}

export interface Grupo {
  id: string;
  /** The newest stored message's text. */
  ultima: string;
}

interface RegistroNoBanco {
  id?: unknown;
  content?: unknown;
}

/** How many server messages the store holds for the conversation, read back in pages of 500 as the client would. */
async function contarNoBanco(pagina: Pagina, conversa: string): Promise<{ total: number; ultima: RegistroNoBanco }> {
  let total = 0;
  let antesDe: number | null = null;
  let ultima: RegistroNoBanco = {};
  for (;;) {
    const resposta = await pagina.host<RegistroNoBanco[]>("mensagens", { conversa, antesDe, limite: POR_LOTE });
    if (resposta.status !== 200) throw new Error(`mensagens: ${JSON.stringify(resposta.corpo)}`);
    const doServidor = resposta.corpo.filter((m) => typeof m.id === "number");
    if (antesDe === null) ultima = doServidor.at(-1) ?? {};
    total += doServidor.length;
    if (doServidor.length < POR_LOTE) return { total, ultima };
    antesDe = Math.min(...doServidor.map((m) => m.id as number));
  }
}

/**
 * A group of Ana and Bruno with `n` messages from Bruno sent through the server, so they carry the server's own ids
 * and a live message lands after them; the app stores them as they arrive. Answers once the store holds all of
 * them, with the read position at the newest.
 */
export async function conversaDoServidor(
  cenario: Cenario,
  pagina: Pagina,
  n: number,
  titulo = "Turma de duas mil",
): Promise<Grupo> {
  const inicio = agora();
  const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
    type: "GROUP",
    title: titulo,
    members: [
      { userId: semente.bruno, role: "OWNER" },
      { userId: semente.conta, role: "MEMBER" },
    ],
  });
  await pagina.esperarLinhas(`o grupo "${titulo}" na lista`, (linhas) => linhas.some((l) => l.id === grupo.id), 60_000);
  let proxima = 0;
  const mandar = async () => {
    while (proxima < n) {
      const i = proxima++;
      const texto = `Mensagem ${i + 1} do grupo, com algum texto para ocupar a bolha como uma conversa de verdade`;
      await cenario.servidor.enviarComo(semente.bruno, grupo.id, texto);
    }
  };
  await Promise.all(Array.from({ length: 4 }, mandar));
  const limite = Date.now() + 300_000;
  let banco = await contarNoBanco(pagina, grupo.id);
  while (banco.total < n) {
    if (Date.now() > limite) throw new Error(`o banco guardou ${banco.total} de ${n} mensagens em 5 minutos`);
    await dormir(1_000);
    banco = await contarNoBanco(pagina, grupo.id);
  }
  const { id, content } = banco.ultima;
  if (typeof id !== "number" || typeof content !== "string") throw new Error("o banco não deu a mensagem mais nova");
  await pagina.host("minha_leitura", { conversa: grupo.id, ate: id, eu: semente.conta });
  console.log(
    `  grupo com ${banco.total} mensagens do servidor no banco em ${((agora() - inicio) / 1000).toFixed(1)} s`,
  );
  return { id: grupo.id, ultima: content };
}

const releituras = (comandos: readonly Comando[]) => comandos.filter((c) => c.caminho === "mensagens").length;

/** Opens the group and waits for its newest stored message at the foot of the column. */
export async function abrirGrupo(pagina: Pagina, grupo: Grupo) {
  const mais = await pagina.host<RegistroNoBanco[]>("mensagens", { conversa: grupo.id, antesDe: null, limite: 1 });
  const ultima = mais.corpo.at(-1)?.content;
  await pagina.executar(`document.querySelector('[data-conversa="${grupo.id}"]').click();`);
  await pagina.esperar(
    "o grupo aberto",
    `return document.querySelector('[data-conversa="${grupo.id}"].ativa') ? true : null;`,
  );
  await pagina.esperar(
    "a mensagem mais nova do grupo",
    `const bolhas = document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]');
     return bolhas.length > 0 && bolhas[bolhas.length - 1].textContent.includes(arguments[0]) ? true : null;`,
    20_000,
    [typeof ultima === "string" ? ultima : grupo.ultima],
  );
  await pagina.executar(`const c = document.querySelector('[data-teste="mensagens"]'); c.scrollTop = c.scrollHeight;`);
  await dormir(500);
}

// In the page, shared by the watches below: whether one of the last bubbles of the column holds the text, and
// optionally only among those with a status (a new message lands at the foot, so only the last few are looked at).
export const bolhaCom = `
  const bolhaCom = (texto, status) => {
    const bolhas = document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]');
    for (let i = bolhas.length - 1; i >= 0 && i >= bolhas.length - 8; i--) {
      const b = bolhas[i];
      if ((status === undefined || b.dataset.status === status) && b.textContent.includes(texto)) return true;
    }
    return false;
  };
`;

// In the page: when the live message's bubble and its list row's preview first hold the text (the mutation that
// put it there), and the frame after each of them painted, on the wall clock the runner reads.
const vigiarChegada = `
  const [id, texto] = arguments;
  ${bolhaCom}
  window.__comandos.alvo = texto;
  const c = (window.__chegada = { bolha: null, linha: null, bolhaPintada: null, linhaPintada: null });
  const relogio = () => performance.timeOrigin + performance.now();
  const naLinha = () =>
    document.querySelector('[data-conversa="' + id + '"] [data-teste="previa"]')?.textContent.includes(texto) ?? false;
  const pintar = (campo) => requestAnimationFrame(() => setTimeout(() => (c[campo] = relogio()), 0));
  const ver = () => {
    const agora = relogio();
    if (c.bolha === null && bolhaCom(texto)) {
      c.bolha = agora;
      pintar("bolhaPintada");
    }
    if (c.linha === null && naLinha()) {
      c.linha = agora;
      pintar("linhaPintada");
    }
    if (c.bolha !== null && c.linha !== null) observador.disconnect();
  };
  const observador = new MutationObserver(ver);
  observador.observe(document.body, { subtree: true, childList: true, characterData: true });
  ver();
`;

interface Chegada {
  bolha: number;
  linha: number;
  bolhaPintada: number;
  linhaPintada: number;
}

/** A live message from Bruno into the open group: send to bubble, beside the same message's list row. */
async function chegada(cenario: Cenario, pagina: Pagina, grupo: Grupo, vezes: number) {
  await abrirGrupo(pagina, grupo);
  const piso = await clienteNu(cenario.servidor);
  await esperarSossego(pagina);
  const relogios = await compararRelogios(pagina);
  const carregadas = await pagina.executar<string>(
    `return document.querySelector('[data-teste="mensagens"]').dataset.carregadas;`,
  );
  const bolhas: number[] = [];
  const linhas: number[] = [];
  const bolhasPintadas: number[] = [];
  const linhasPintadas: number[] = [];
  const pisos: number[] = [];
  const partes = partesDoTempo();
  const todos: Comando[] = [];
  let perdidas = 0;
  for (let i = 0; i < vezes; i++) {
    const texto = `Chegada ao vivo ${i + 1}`;
    await pagina.executar(vigiarChegada, [grupo.id, texto]);
    const inicio = agora();
    await cenario.servidor.enviarComo(semente.bruno, grupo.id, texto);
    const c = await pagina
      .esperar<Chegada>(
        `a bolha e a linha de "${texto}"`,
        "const c = window.__chegada; return c.bolhaPintada !== null && c.linhaPintada !== null ? c : null;",
        10_000,
      )
      .catch(() => null);
    await dormir(100);
    const comandos = await tirarComandos(pagina);
    todos.push(...comandos);
    if (c === null) {
      perdidas++;
      continue;
    }
    bolhas.push(c.bolha - inicio);
    linhas.push(c.linha - inicio);
    bolhasPintadas.push(c.bolhaPintada - inicio);
    linhasPintadas.push(c.linhaPintada - inicio);
    const chegou = piso.chegadas.get(texto);
    if (chegou) pisos.push(chegou - inicio);
    const ingestao = primeiro(comandos, "ingerir", inicio, true);
    const lista = ingestao?.fim ? primeiro(comandos, "conversas_por_id", ingestao.fim) : undefined;
    partes.anotar("envio", ingestao && ingestao.inicio - inicio);
    partes.anotar("ingerir", ingestao?.fim && ingestao.fim - ingestao.inicio);
    partes.anotar("bolha", ingestao?.fim && c.bolha - ingestao.fim);
    partes.anotar("pedido", lista && ingestao?.fim && lista.inicio - ingestao.fim);
    partes.anotar("lista", lista?.fim && lista.fim - lista.inicio);
    partes.anotar("linha", lista?.fim && c.linha - lista.fim);
  }
  piso.fechar();
  const [bolha, linha] = [quantil(bolhas, 0.5), quantil(linhas, 0.5)];
  console.log(
    `\numa mensagem ao vivo no grupo aberto (${DO_SERVIDOR} mensagens guardadas, ${carregadas} carregadas), ${vezes} vezes`,
  );
  if (perdidas > 0) console.log(`  ${perdidas} mensagens sem bolha ou sem linha em 10 s (fora das medidas)`);
  console.log(
    `  relógios da página e do executor: ${ms(relogios.diferenca)} de diferença (ida e volta ${ms(relogios.idaEVolta)})`,
  );
  console.log(
    `  do envio à bolha no DOM: p50 ${ms(bolha)}, p95 ${ms(quantil(bolhas, 0.95))}; ao quadro seguinte p50 ${ms(quantil(bolhasPintadas, 0.5))}`,
  );
  console.log(
    `  piso, a mesma mensagem na linha da lista: p50 ${ms(linha)}, p95 ${ms(quantil(linhas, 0.95))}; ao quadro seguinte p50 ${ms(quantil(linhasPintadas, 0.5))}`,
  );
  console.log(
    `  razão p50 ${(bolha / linha).toFixed(2)} (meta ≤ 1.5); nos quadros seguintes ${(quantil(bolhasPintadas, 0.5) / quantil(linhasPintadas, 0.5)).toFixed(2)}`,
  );
  console.log(`  o evento num cliente Socket.IO nu: p50 ${ms(quantil(pisos, 0.5))}`);
  console.log(
    `  por partes (p50): do envio à chamada de ingerir ${partes.p50("envio")}, ingerir ${partes.p50("ingerir")}, da resposta à bolha ${partes.p50("bolha")}; da resposta à chamada de conversas_por_id ${partes.p50("pedido")}, conversas_por_id ${partes.p50("lista")}, da resposta à linha ${partes.p50("linha")}`,
  );
  console.log(`  releituras da janela (comando mensagens): ${releituras(todos)} (meta 0)`);
  console.log(`  comandos do host na fase: ${resumoDosComandos(todos)}`);
}

// In the page: types the text into the composer as a paste would.
export const digitar = `
  const [texto] = arguments;
  const caixa = document.querySelector('[data-teste="compositor"]');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(caixa, texto);
  caixa.dispatchEvent(new Event("input", { bubbles: true }));
`;

// In the page: presses Enter in the composer and notes when the bubble with the text first exists and when it first
// shows the "sent" mark; also how long the key's own handler ran, when the page's main thread next took a task
// (a message posted right after the key waits for whatever runs first, the frame the key caused included), and the
// frame after the bubble's.
export const enviarEMedir = `
  const [texto] = arguments;
  ${bolhaCom}
  window.__comandos.alvo = texto;
  const relogio = () => performance.timeOrigin + performance.now();
  const e = (window.__envio = { inicio: 0, tecla: null, livre: null, bolha: null, quadro: null, enviada: null });
  const ver = () => {
    const agora = relogio();
    if (e.bolha === null && bolhaCom(texto)) {
      e.bolha = agora;
      requestAnimationFrame(() => setTimeout(() => (e.quadro = relogio()), 0));
    }
    if (e.enviada === null && bolhaCom(texto, "SENT")) {
      e.enviada = agora;
      observador.disconnect();
    }
  };
  const observador = new MutationObserver(ver);
  observador.observe(document.body, {
    subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["data-status"],
  });
  const caixa = document.querySelector('[data-teste="compositor"]');
  const canal = new MessageChannel();
  canal.port1.onmessage = () => (e.livre = relogio());
  e.inicio = relogio();
  caixa.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  e.tecla = relogio();
  canal.port2.postMessage(null);
`;

// In the page: one round trip of a store read over the same bridge, past the wrapper that notes commands.
const idaEVoltaDoBanco = `
  const feito = arguments[arguments.length - 1];
  const inicio = performance.now();
  const mensagem = { caminho: "estado_ler", corpo: JSON.stringify({ chave: "bench-piso" }) };
  window.__comandos.original.call(window.webkit.messageHandlers.ponte, mensagem).then(
    () => feito(performance.now() - inicio),
    () => feito(null),
  );
`;

export interface Envio {
  inicio: number;
  tecla: number;
  livre: number | null;
  bolha: number | null;
  quadro: number | null;
  enviada: number | null;
}

/** Texts sent with Enter in the open group: to the bubble, and to its "sent" mark. */
async function enviar(cenario: Cenario, pagina: Pagina, grupo: Grupo, vezes: number) {
  await abrirGrupo(pagina, grupo);
  await pagina.esperar("o compositor", `return document.querySelector('[data-teste="compositor"]') ? true : null;`);
  const piso = await clienteNu(cenario.servidor);
  await esperarSossego(pagina);
  const bolhas: number[] = [];
  const enviadas: number[] = [];
  const pontes: number[] = [];
  const pisos: number[] = [];
  const partes = partesDoTempo();
  const doApp: Comando[] = [];
  const doPiso: Comando[] = [];
  for (let i = 0; i < vezes; i++) {
    const texto = `Medida de envio ${i + 1}`;
    await pagina.executar(digitar, [texto]);
    await dormir(50);
    await pagina.executar(enviarEMedir, [texto]);
    const e = await pagina.esperar<Envio>(
      "a marca de enviada",
      "const e = window.__envio; return e.enviada !== null ? e : null;",
      20_000,
    );
    await dormir(100);
    const comandos = await tirarComandos(pagina);
    doApp.push(...comandos);
    if (e.bolha !== null) bolhas.push(e.bolha - e.inicio);
    enviadas.push((e.enviada as number) - e.inicio);
    const escrita = primeiro(comandos, "inserir_local", e.inicio, true);
    const ack = comandos.find((c) => c.caminho === "ingerir" && c.alvo && c.fonte === "ack");
    partes.anotar("tecla", e.tecla - e.inicio);
    partes.anotar("livre", e.livre !== null ? e.livre - e.inicio : undefined);
    partes.anotar("enter", escrita && escrita.inicio - e.inicio);
    partes.anotar("inserir", escrita?.fim && escrita.fim - escrita.inicio);
    partes.anotar("bolha", escrita?.fim && e.bolha !== null ? e.bolha - escrita.fim : undefined);
    partes.anotar("ate-ack", ack && e.bolha !== null ? ack.inicio - e.bolha : undefined);
    partes.anotar("ingerir", ack?.fim && ack.fim - ack.inicio);
    partes.anotar("marca", ack?.fim && (e.enviada as number) - ack.fim);
    const ponte = await pagina.sessao.executarAssincrono<number | null>(idaEVoltaDoBanco);
    if (ponte !== null) pontes.push(ponte);
    pisos.push(await piso.enviar(grupo.id, `Piso de envio ${i + 1}`));
    await dormir(100);
    doPiso.push(...(await tirarComandos(pagina)));
  }
  piso.fechar();
  const [bolha, ponte] = [quantil(bolhas, 0.5), quantil(pontes, 0.5)];
  const [enviada, ack] = [quantil(enviadas, 0.5), quantil(pisos, 0.5)];
  console.log(`\nenviar um texto com Enter no grupo aberto (${DO_SERVIDOR} mensagens guardadas), ${vezes} vezes`);
  if (bolhas.length < vezes) console.log(`  ${vezes - bolhas.length} bolhas não vistas antes da marca`);
  console.log(`  do Enter à bolha no DOM: p50 ${ms(bolha)}, p95 ${ms(quantil(bolhas, 0.95))} (meta p50 < 16 ms)`);
  console.log(
    `  piso, uma leitura do banco de ida e volta pela ponte (estado_ler): p50 ${ms(ponte)}; razão p50 ${(bolha / ponte).toFixed(1)}`,
  );
  console.log(`  do Enter à marca de enviada: p50 ${ms(enviada)}, p95 ${ms(quantil(enviadas, 0.95))}`);
  console.log(`  piso, a confirmação do servidor num cliente Socket.IO nu: p50 ${ms(ack)}`);
  console.log(`  razão p50 ${(enviada / ack).toFixed(1)}`);
  console.log(
    `  o fio principal da página depois do Enter (p50): a tecla tratada em ${partes.p50("tecla")}, a próxima tarefa em ${partes.p50("livre")}`,
  );
  console.log(
    `  por partes (p50): do Enter à chamada de inserir_local ${partes.p50("enter")}, inserir_local ${partes.p50("inserir")}, da resposta à bolha ${partes.p50("bolha")}; da bolha à chamada de ingerir da confirmação ${partes.p50("ate-ack")}, ingerir ${partes.p50("ingerir")}, da resposta à marca ${partes.p50("marca")}`,
  );
  console.log(
    `  releituras da janela (comando mensagens): ${releituras(doApp)} nos envios do app (meta 0), ${releituras(doPiso)} nas mensagens do piso, que chegam ao app como da mesma conta em outro aparelho`,
  );
  console.log(`  comandos do host nos envios do app: ${resumoDosComandos(doApp)}`);
  console.log(`  comandos do host nas mensagens do piso: ${resumoDosComandos(doPiso)}`);
}

/**
 * The conversation figures named in `medir` ("abrir", "rolar", "chegada", "enviar"), on an account the caller
 * signed in; `mensagens` live messages for "chegada".
 */
export async function medirConversa(
  cenario: Cenario,
  pagina: Pagina,
  medir: (nome: string) => boolean,
  mensagens: number,
) {
  await pagina.focar();
  await pagina.executar(anotarComandos);
  if (medir("abrir") || medir("rolar")) {
    const grande = await conversaGrande(cenario, pagina, ARMAZENADAS);
    if (medir("abrir")) await abrir(pagina, grande, 20);
    if (medir("rolar")) await rolar(pagina, grande, 2_000);
  }
  if (medir("chegada") || medir("enviar")) {
    const grupo = await conversaDoServidor(cenario, pagina, DO_SERVIDOR);
    if (medir("chegada")) await chegada(cenario, pagina, grupo, mensagens);
    if (medir("enviar")) await enviar(cenario, pagina, grupo, 20);
  }
}
