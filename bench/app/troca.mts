// Switching between two long conversations: two groups whose store holds 1 000 messages each, side by side at the
// top of the list, opened in turn by a click on the row and by Alt+↓ / Alt+↑, each time from the input to the frame
// after the newest message's bubble shows. The floor, in the same run: the newest page of the same conversation
// read over the same bridge from the page (the `mensagens` command the column sends), and the frame after.
import { dormir } from "../../e2e/apoio/app";
import type { Cenario } from "../../e2e/apoio/cenario";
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
import { ms, quantil } from "./comum.mts";
import { conversaGrande } from "./conversa.mts";

const MENSAGENS = 1_000;

// In the page: the input (a click on the row, or Alt and an arrow where the keyboard's focus is), then, once one of
// the column's bubbles holds the newest text, the frame after it painted; read back from window.__troca.
const trocarEMedir = `
  const [id, texto, modo] = arguments;
  window.__troca = null;
  window.__trocaNoDom = null;
  const mostra = () =>
    [...document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]')].some((e) => e.textContent.includes(texto));
  const anotar = () => {
    window.__trocaNoDom = performance.now() - inicio;
    requestAnimationFrame(() => setTimeout(() => (window.__troca = performance.now() - inicio), 0));
  };
  const observador = new MutationObserver(() => {
    if (!mostra()) return;
    observador.disconnect();
    anotar();
  });
  observador.observe(document.body, { subtree: true, childList: true, characterData: true });
  const inicio = performance.now();
  window.__trocaInicio = performance.timeOrigin + inicio;
  if (modo === "clique") document.querySelector('[data-conversa="' + id + '"]').click();
  else {
    const alvo = document.activeElement ?? document.body;
    alvo.dispatchEvent(new KeyboardEvent("keydown", { key: modo, altKey: true, bubbles: true, cancelable: true }));
  }
`;

// In the page: the same conversation's newest page over the bridge, past the wrapper that notes commands, and the
// frame after the answer.
const lerEPintar = `
  const [conversa, limite, feito] = arguments;
  const inicio = performance.now();
  const mensagem = { caminho: "mensagens", corpo: JSON.stringify({ conversa, antesDe: null, limite }) };
  window.__comandos.original.call(window.webkit.messageHandlers.ponte, mensagem).then(
    () => requestAnimationFrame(() => setTimeout(() => feito(performance.now() - inicio), 0)),
    () => feito(null),
  );
`;

const resumo = (tempos: number[]) =>
  `p50 ${ms(quantil(tempos, 0.5))}, p99 ${ms(quantil(tempos, 0.99))}, p99.8 ${ms(quantil(tempos, 0.998))}, maior ${ms(Math.max(...tempos))}`;

export async function troca(cenario: Cenario, pagina: Pagina, vezes: number) {
  await pagina.focar();
  await pagina.executar(anotarComandos);
  const a = await conversaGrande(cenario, pagina, MENSAGENS, "Turma A", 60_000_000);
  const b = await conversaGrande(cenario, pagina, MENSAGENS, "Turma B", 61_000_000);
  const linhas = await pagina.esperarLinhas("as duas turmas na lista", (l) =>
    [a.id, b.id].every((id) => l.some((x) => x.id === id)),
  );
  const [ia, ib] = [linhas.findIndex((l) => l.id === a.id), linhas.findIndex((l) => l.id === b.id)];
  if (Math.abs(ia - ib) !== 1) throw new Error(`as duas turmas não estão lado a lado na lista (${ia}, ${ib})`);
  // The one above is reached from the other by Alt+↑, and back by Alt+↓.
  const [cima, baixo] = ia < ib ? [a, b] : [b, a];
  await pagina.executar(`document.querySelector('[data-conversa="${cima.id}"]').click();`);
  await dormir(500);
  const pagina1 = await pagina.executar<number>(
    `return Number(document.querySelector('[data-teste="mensagens"]').dataset.carregadas);`,
  );
  await esperarSossego(pagina);
  await tirarComandos(pagina);

  const porModo = new Map<string, number[]>();
  const partes = partesDoTempo();
  const comandos: Comando[] = [];
  for (const modo of ["clique", "teclado"] as const) {
    const tempos: number[] = [];
    for (let i = 0; i < vezes; i++) {
      const destino = i % 2 === 0 ? baixo : cima;
      const tecla = destino === baixo ? "ArrowDown" : "ArrowUp";
      await pagina.executar(trocarEMedir, [destino.id, destino.ultima, modo === "clique" ? "clique" : tecla]);
      tempos.push(await pagina.esperar<number>("a mensagem mais nova pintada", "return window.__troca;", 20_000));
      await dormir(100);
      const [inicio, noDom] = await pagina.executar<[number, number]>(
        "return [window.__trocaInicio, window.__trocaNoDom];",
      );
      const daTroca = await tirarComandos(pagina);
      comandos.push(...daTroca);
      const leitura = primeiro(daTroca, "mensagens", inicio);
      partes.anotar("ate-ler", leitura && leitura.inicio - inicio);
      partes.anotar("ler", leitura?.fim && leitura.fim - leitura.inicio);
      partes.anotar("dom", leitura?.fim && inicio + noDom - leitura.fim);
      partes.anotar("pintar", (tempos.at(-1) as number) - noDom);
    }
    porModo.set(modo, tempos);
  }

  const pisos: number[] = [];
  for (let i = 0; i < 2 * vezes; i++) {
    const destino = i % 2 === 0 ? baixo : cima;
    const t = await pagina.sessao.executarAssincrono<number | null>(lerEPintar, [destino.id, pagina1 || 60]);
    if (t !== null) pisos.push(t);
    await dormir(50);
  }
  const todos = [...(porModo.get("clique") ?? []), ...(porModo.get("teclado") ?? [])];
  console.log(
    `\ntrocar entre duas conversas de ${MENSAGENS} mensagens guardadas, ${vezes} vezes por clique e ${vezes} por Alt+↓/Alt+↑`,
  );
  console.log(`  por clique, da entrada à mais nova pintada: ${resumo(porModo.get("clique") ?? [])}`);
  console.log(`  por Alt+↓/Alt+↑: ${resumo(porModo.get("teclado") ?? [])}`);
  console.log(`  as duas juntas: ${resumo(todos)} (meta p99 < 50 ms)`);
  console.log(
    `  piso, a página mais nova (${pagina1} mensagens) lida pela ponte e o quadro seguinte: ${resumo(pisos)}; razão p99 ${(quantil(todos, 0.99) / quantil(pisos, 0.99)).toFixed(2)}`,
  );
  console.log(
    `  por partes (p50): da entrada à chamada de mensagens ${partes.p50("ate-ler")}, mensagens ${partes.p50("ler")}, da resposta à mais nova no DOM ${partes.p50("dom")}, dela ao quadro seguinte ${partes.p50("pintar")}`,
  );
  console.log(`  comandos do host nas trocas: ${resumoDosComandos(comandos)}`);
}
