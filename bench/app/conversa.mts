// A conversation in the real app: opening one with 10 000 stored messages (click to its newest page painted),
// paging back through 2 000 of them (the longest stretch the page's main thread was busy), and a text from the
// composer to its "sent" mark beside the server's own acknowledgement time.
import { dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import type { Pagina } from "../../e2e/apoio/pagina";
import { clienteNu, ms, quantil } from "./comum.mts";

const ARMAZENADAS = 10_000;
const POR_LOTE = 500;

/** A group of Ana and Bruno whose store holds `n` messages from Bruno, all read; answers its id and newest text. */
async function conversaGrande(cenario: Cenario, pagina: Pagina, n: number): Promise<{ id: string; ultima: string }> {
  const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
    type: "GROUP",
    title: "Turma grande",
    members: [
      { userId: semente.bruno, role: "OWNER" },
      { userId: semente.conta, role: "MEMBER" },
    ],
  });
  await pagina.esperarLinhas("o grupo grande na lista", (linhas) => linhas.some((l) => l.id === grupo.id), 60_000);
  // Ids far above the server's, a minute apart, so the store pages them and the column draws day separators.
  const primeiro = 50_000_000;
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
        content: `Mensagem guardada ${i + 1} de uma conversa longa, com algum texto para ocupar a bolha`,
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
  return { id: grupo.id, ultima: `Mensagem guardada ${n} de` };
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

// In the page: the longest gap between turns of a zero-delay timer chain, which is the longest stretch the main
// thread was held (WebKit has no long-task entries), and, where the browser has them, the long tasks themselves.
const vigiarTarefas = `
  const vigia = (window.__vigia = { maior: 0, longas: 0, parar: false });
  let antes = performance.now();
  const volta = () => {
    const agora = performance.now();
    vigia.maior = Math.max(vigia.maior, agora - antes);
    antes = agora;
    if (!vigia.parar) setTimeout(volta, 0);
  };
  setTimeout(volta, 0);
  if ((PerformanceObserver.supportedEntryTypes ?? []).includes("longtask")) {
    new PerformanceObserver((lista) => {
      for (const e of lista.getEntries()) vigia.longas = Math.max(vigia.longas, e.duration);
    }).observe({ type: "longtask" });
  }
`;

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

// In the page: types the text into the composer as a paste would, presses Enter, and records when the bubble
// shows the "sent" mark.
const enviarEMedir = `
  const [texto] = arguments;
  window.__enviada = null;
  const caixa = document.querySelector('[data-teste="compositor"]');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(caixa, texto);
  caixa.dispatchEvent(new Event("input", { bubbles: true }));
  const enviada = () =>
    [...document.querySelectorAll('[data-mensagem][data-status="SENT"]')].some((e) => e.textContent.includes(texto));
  const observador = new MutationObserver(() => {
    if (!enviada()) return;
    observador.disconnect();
    window.__enviada = performance.now() - inicio;
  });
  observador.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-status"] });
  const inicio = performance.now();
  caixa.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
`;

async function enviar(cenario: Cenario, pagina: Pagina, vezes: number) {
  await pagina.executar(`document.querySelector('[data-conversa="${semente.direta}"]').click();`);
  await pagina.esperar("o compositor", `return document.querySelector('[data-teste="compositor"]') ? true : null;`);
  const piso = await clienteNu(cenario.servidor);
  const tempos: number[] = [];
  const pisos: number[] = [];
  for (let i = 0; i < vezes; i++) {
    await pagina.executar(enviarEMedir, [`Medida de envio ${i + 1}`]);
    tempos.push(await pagina.esperar<number>("a marca de enviada", "return window.__enviada;", 20_000));
    pisos.push(await piso.enviar(semente.direta, `Piso de envio ${i + 1}`));
    await dormir(100);
  }
  piso.fechar();
  console.log(`\nenviar um texto até a marca de enviada, ${vezes} vezes`);
  console.log(`  do Enter à marca: p50 ${ms(quantil(tempos, 0.5))}, p95 ${ms(quantil(tempos, 0.95))}`);
  console.log(`  piso, a confirmação do servidor num cliente Socket.IO nu: p50 ${ms(quantil(pisos, 0.5))}`);
  console.log(`  razão p50 ${(quantil(tempos, 0.5) / quantil(pisos, 0.5)).toFixed(1)}`);
}

/** The conversation figures named in `medir` ("abrir", "rolar", "enviar"), on an account the caller signed in. */
export async function medirConversa(cenario: Cenario, pagina: Pagina, medir: (nome: string) => boolean) {
  await pagina.focar();
  if (medir("abrir") || medir("rolar")) {
    const grande = await conversaGrande(cenario, pagina, ARMAZENADAS);
    if (medir("abrir")) await abrir(pagina, grande, 20);
    if (medir("rolar")) await rolar(pagina, grande, 2_000);
  }
  if (medir("enviar")) await enviar(cenario, pagina, 20);
}
