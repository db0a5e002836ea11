// The message search in the real app over a store of a million messages: from the last keystroke in "Buscar
// conversa" to the hits painted, and from a click on a hit 10 000 messages back to its bubble painted, in the
// middle of the column and marked. The store is filled through the host's ingest, a group of 100 conversations of
// 10 000 messages each, so the searches cross the whole index.
import { dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import type { Pagina } from "../../e2e/apoio/pagina";
import { agora, ms, quantil } from "./comum.mts";

const CONVERSAS = 100;
const POR_CONVERSA = 10_000;
const POR_LOTE = 1_000;
// Words each message draws from, so a common term finds thousands and the rare ones a handful.
const PALAVRAS = ["almoço", "reunião", "viagem", "futebol", "música", "trabalho", "cinema", "aniversário"];
const RARAS = ["girassol", "pitanga", "jabuticaba", "carambola", "graviola", "seriguela", "cupuaçu", "bacuri"];
// The rare word's message stands this many messages before the newest of its conversation.
const ATRAS = 10_000 - 1;

async function encher(cenario: Cenario, pagina: Pagina): Promise<string[]> {
  const inicio = agora();
  const ids: string[] = [];
  for (let c = 0; c < CONVERSAS; c++) {
    const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
      type: "GROUP",
      title: `Arquivo ${c + 1}`,
      members: [
        { userId: semente.bruno, role: "OWNER" },
        { userId: semente.conta, role: "MEMBER" },
      ],
    });
    ids.push(grupo.id);
  }
  await pagina.esperarLinhas("os grupos na lista", (l) => ids.every((id) => l.some((x) => x.id === id)), 120_000).catch(
    () => [],
  );
  const base = 50_000_000;
  const fim = Date.now() - 60_000;
  for (let c = 0; c < CONVERSAS; c++) {
    for (let lote = 0; lote < POR_CONVERSA; lote += POR_LOTE) {
      const msgs = Array.from({ length: POR_LOTE }, (_, k) => {
        const i = lote + k;
        const n = c * POR_CONVERSA + i;
        const quando = new Date(fim - (POR_CONVERSA - i) * 60_000).toISOString();
        const rara = i === POR_CONVERSA - 1 - ATRAS && c < RARAS.length ? ` ${RARAS[c]}` : "";
        return {
          id: base + n,
          publicId: `bench_busca_${n}`,
          conversationId: ids[c],
          senderId: semente.bruno,
          senderName: "Bruno Lima",
          type: "TEXT",
          content: `Mensagem ${n} sobre ${PALAVRAS[n % PALAVRAS.length]} e outras coisas do dia${rara}`,
          attachments: [],
          reactions: [],
          createdAt: quando,
          updatedAt: quando,
        };
      });
      const resposta = await pagina.host("ingerir", { msgs, eu: semente.conta, aberta: null, fonte: "page" });
      if (resposta.status !== 200) throw new Error(`ingerir: ${JSON.stringify(resposta.corpo)}`);
    }
  }
  console.log(`  ${CONVERSAS * POR_CONVERSA} mensagens guardadas em ${((agora() - inicio) / 1000).toFixed(1)} s`);
  return ids;
}

// In the page: from the field's next input event to the frame after the hits of its text were drawn.
const medirDigitacao = `
  const [termo] = arguments;
  window.__pintado = null;
  const campo = document.querySelector('[data-teste="busca"]');
  let inicio = 0;
  campo.addEventListener("keydown", () => (inicio = performance.now()), { once: true, capture: true });
  const pronto = () => campo.value === termo && document.querySelectorAll('.achado mark').length > 0;
  const observador = new MutationObserver(() => {
    if (!pronto()) return;
    observador.disconnect();
    requestAnimationFrame(() => setTimeout(() => (window.__pintado = performance.now() - inicio), 0));
  });
  observador.observe(document.body, { subtree: true, childList: true, characterData: true });
`;

// In the page: clicks the first hit and records the frame after its bubble was drawn marked.
const abrirAchado = `
  window.__aberto = null;
  const inicio = performance.now();
  const observador = new MutationObserver(() => {
    if (!document.querySelector('.bolha-destacada')) return;
    observador.disconnect();
    requestAnimationFrame(() => setTimeout(() => (window.__aberto = performance.now() - inicio), 0));
  });
  observador.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
  document.querySelector('.achado').click();
`;

async function limpar(pagina: Pagina) {
  await pagina.sessao.apagarTexto('[data-teste="busca"]');
  await pagina.esperar("a lista sem busca", "return document.querySelector('[data-teste=\"achados\"]') ? null : true;");
}

export async function busca(cenario: Cenario, pagina: Pagina, rodadas: number) {
  await pagina.focar();
  console.log(`\nbusca de mensagens num banco de ${CONVERSAS * POR_CONVERSA} mensagens`);
  await encher(cenario, pagina);
  await dormir(2_000);

  const digitacao: number[] = [];
  const termos = [...PALAVRAS, ...RARAS];
  for (let i = 0; i < rodadas; i++) {
    const termo = termos[i % termos.length] as string;
    await limpar(pagina);
    await pagina.sessao.digitar('[data-teste="busca"]', termo.slice(0, -1));
    await dormir(400);
    await pagina.executar(medirDigitacao, [termo]);
    await pagina.sessao.digitar('[data-teste="busca"]', termo.slice(-1));
    digitacao.push(await pagina.esperar<number>(`os achados de ${termo}`, "return window.__pintado;", 20_000));
  }
  console.log(`  da última tecla aos achados pintados, ${rodadas} vezes (termos comuns e raros):`);
  console.log(`    p50 ${ms(quantil(digitacao, 0.5))}, p95 ${ms(quantil(digitacao, 0.95))} (meta p50 < 50 ms)`);

  const aberturas: number[] = [];
  for (let i = 0; i < rodadas; i++) {
    const termo = RARAS[i % RARAS.length] as string;
    // Another conversation in between, so every opening starts from nothing.
    await pagina.executar(`document.querySelector('[data-conversa="${semente.direta}"]')?.click();`);
    await limpar(pagina);
    await pagina.sessao.digitar('[data-teste="busca"]', termo);
    await pagina.esperar("o achado", "return document.querySelector('.achado mark') ? true : null;", 20_000);
    await dormir(300);
    await pagina.executar(abrirAchado);
    aberturas.push(await pagina.esperar<number>("o achado aberto", "return window.__aberto;", 20_000));
    await dormir(2_800);
  }
  console.log(`  abrir um achado ${ATRAS + 1} mensagens atrás até a bolha pintada, ${rodadas} vezes:`);
  console.log(`    p50 ${ms(quantil(aberturas, 0.5))}, p95 ${ms(quantil(aberturas, 0.95))} (meta p50 < 150 ms)`);
}
