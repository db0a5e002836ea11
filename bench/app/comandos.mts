// Every host command the page sends, noted from the test: when it was sent and answered, on the wall clock the
// runner reads, so each figure can be split into its parts; and the wait for the app to rest before measuring.
import { dormir } from "../../e2e/apoio/app";
import type { Pagina } from "../../e2e/apoio/pagina";
import { agora, ms, quantil } from "./comum.mts";

// In the page: every host command the page sends over the bridge, with when it was sent and answered (on the wall
// clock the runner reads), and whether its body carries the text being followed. Commands travel over the host's
// message handler, so its postMessage is wrapped on the prototype (the handler's own wrapper object can be
// collected and come back without what was set on it). `tirar` hands over what was noted and starts again.
export const anotarComandos = `
  if (!window.__comandos) {
    const prototipo = Object.getPrototypeOf(window.webkit.messageHandlers.ponte);
    const original = prototipo.postMessage;
    const relogio = () => performance.timeOrigin + performance.now();
    const registro = (window.__comandos = { alvo: null, lista: [], original });
    registro.tirar = () => {
      const lista = registro.lista;
      registro.lista = [];
      return lista;
    };
    prototipo.postMessage = function (mensagem) {
      const corpo = mensagem && typeof mensagem.corpo === "string" ? mensagem.corpo : "";
      const entrada = { caminho: mensagem && mensagem.caminho, inicio: relogio(), fim: null, alvo: false, fonte: null };
      if (registro.alvo !== null && corpo.includes(registro.alvo)) {
        entrada.alvo = true;
        entrada.fonte = /"fonte":"([^"]*)"/.exec(corpo)?.[1] ?? null;
      }
      registro.lista.push(entrada);
      const resposta = original.call(this, mensagem);
      const anotar = () => (entrada.fim = relogio());
      resposta.then(anotar, anotar);
      return resposta;
    };
  }
  window.__comandos.tirar();
`;

export interface Comando {
  caminho: string;
  inicio: number;
  fim: number | null;
  alvo: boolean;
  fonte: string | null;
}

export const tirarComandos = (pagina: Pagina) => pagina.executar<Comando[]>("return window.__comandos.tirar();");

/**
 * Waits until the store has taken nothing for 9 s: a live message schedules a sync 8 s later, and a pass that
 * brought messages another 4 s after it, so the ones the setting up caused are over.
 */
export async function esperarSossego(pagina: Pagina) {
  const escritas = new Set(["ingerir", "gravar_conversas", "mensagens", "conversas", "conversas_por_id"]);
  const limite = Date.now() + 90_000;
  let ultima = agora();
  while (Date.now() < limite) {
    await dormir(500);
    const comandos = (await tirarComandos(pagina)).filter((c) => escritas.has(c.caminho));
    if (comandos.length > 0) ultima = agora();
    else if (agora() - ultima >= 9_000) return;
  }
  throw new Error("o app não sossegou em 90 s");
}

/** Each command's count and median time over the phase, the most frequent first. */
export function resumoDosComandos(comandos: readonly Comando[]): string {
  const porCaminho = new Map<string, number[]>();
  for (const c of comandos) {
    const tempos = porCaminho.get(c.caminho) ?? [];
    if (c.fim !== null) tempos.push(c.fim - c.inicio);
    porCaminho.set(c.caminho, tempos);
  }
  const contagem = (caminho: string) => comandos.filter((c) => c.caminho === caminho).length;
  return [...porCaminho.entries()]
    .sort(([a], [b]) => contagem(b) - contagem(a))
    .map(([caminho, tempos]) => `${caminho} ${contagem(caminho)}× p50 ${ms(quantil(tempos, 0.5))}`)
    .join("; ");
}

/** The first command after `desde` named `caminho` (and carrying the followed text, when `alvo`). */
export const primeiro = (comandos: readonly Comando[], caminho: string, desde: number, alvo = false) =>
  comandos.find((c) => c.caminho === caminho && c.inicio >= desde && (!alvo || c.alvo));

/** One part of a run's time, when both its ends were seen. */
export type Parte = number | null | undefined;

/** The parts of each run's time by name; `p50` is the median over the runs where both ends were seen. */
export function partesDoTempo() {
  const medidas = new Map<string, number[]>();
  return {
    anotar(nome: string, valor: Parte) {
      const lista = medidas.get(nome) ?? [];
      if (typeof valor === "number" && Number.isFinite(valor)) lista.push(valor);
      medidas.set(nome, lista);
    },
    p50(nome: string): string {
      const lista = medidas.get(nome) ?? [];
      return lista.length === 0 ? "não vista" : ms(quantil(lista, 0.5));
    },
  };
}
