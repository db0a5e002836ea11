// What the app benchmarks share: the clock the page and the runner both read, quantiles, an account signed in with
// generated conversations, a watch on the page's main thread, and a bare Socket.IO client signed in as a second
// session of the account, the floor for what the app does over the same server.
import { randomUUID } from "node:crypto";
import { createRequire } from "node:module";
import path from "node:path";

import { dormir, raiz } from "../../e2e/apoio/app";
import { type Cenario, entrarPeloQr, semente } from "../../e2e/apoio/cenario";
import { Pagina } from "../../e2e/apoio/pagina";
import type { ServidorDeReferencia } from "../../e2e/apoio/servidor";

export const agora = () => performance.timeOrigin + performance.now();

export const quantil = (valores: number[], q: number) => {
  const ordenados = [...valores].sort((a, b) => a - b);
  return ordenados[Math.min(ordenados.length - 1, Math.floor(q * ordenados.length))] ?? Number.NaN;
};
export const mediana = (valores: number[]) => quantil(valores, 0.5);
export const ms = (valor: number) => `${valor.toFixed(1)} ms`;

/**
 * How far the page's clock (`performance.timeOrigin + performance.now()`) stands from this runner's: the reading
 * with the shortest round trip, against the middle of that trip. Both derive from the same wall clock, so the
 * difference should stay within half the round trip; a larger one would shift every figure timed across the two.
 */
export async function compararRelogios(pagina: Pagina): Promise<{ diferenca: number; idaEVolta: number }> {
  let melhor = { diferenca: Number.NaN, idaEVolta: Number.POSITIVE_INFINITY };
  for (let i = 0; i < 20; i++) {
    const antes = agora();
    const naPagina = await pagina.executar<number>("return performance.timeOrigin + performance.now();");
    const depois = agora();
    if (depois - antes < melhor.idaEVolta) {
      melhor = { diferenca: naPagina - (antes + depois) / 2, idaEVolta: depois - antes };
    }
  }
  return melhor;
}

/** `n` groups of Ana and Bruno, each with one message from Bruno, made by eight requests at a time. */
export async function semear(servidor: ServidorDeReferencia, n: number): Promise<string[]> {
  const ids: string[] = [];
  let proximo = 0;
  const trabalhar = async () => {
    while (proximo < n) {
      const i = proximo++;
      const grupo = await servidor.dev<{ id: string }>("POST", "conversas", {
        type: "GROUP",
        title: `Turma ${i + 1}`,
        members: [
          { userId: semente.bruno, role: "OWNER" },
          { userId: semente.conta, role: "MEMBER" },
        ],
      });
      await servidor.enviarComo(semente.bruno, grupo.id, `Mensagem de abertura da turma ${i + 1}`);
      ids[i] = grupo.id;
    }
  };
  await Promise.all(Array.from({ length: 8 }, trabalhar));
  return ids;
}

/**
 * A fresh app (with `ambiente` added to its environment) signed in to an account with `n` more conversations, all
 * of them stored and listed; answers the page and the new conversations' ids.
 */
export async function prepararConta(
  cenario: Cenario,
  n: number,
  ambiente: NodeJS.ProcessEnv = {},
): Promise<{ pagina: Pagina; conversas: string[] }> {
  await cenario.recomecar();
  const inicio = agora();
  const conversas = await semear(cenario.servidor, n);
  const pagina = await Pagina.abrir(cenario.servidor.origem, undefined, ambiente);
  await entrarPeloQr(pagina, cenario.servidor);
  const total = n + 4;
  const limite = Date.now() + 600_000;
  while (Date.now() < limite) {
    const resposta = await pagina.host<unknown[]>("conversas", {});
    if (resposta.status === 200 && resposta.corpo.length >= total) break;
    await dormir(500);
  }
  if (Date.now() >= limite) throw new Error(`o banco não chegou a ${total} conversas em 10 minutos`);
  await pagina.esperar("as linhas da lista", `return document.querySelector("[data-conversa]") ? true : null;`, 60_000);
  console.log(`  conta com ${total} conversas pronta em ${((agora() - inicio) / 1000).toFixed(1)} s`);
  return { pagina, conversas };
}

// In the page: the longest gap between turns of a zero-delay timer chain, which is the longest stretch the main
// thread was held (WebKit has no long-task entries), and, where the browser has them, the long tasks themselves.
export const vigiarTarefas = `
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

interface SoqueteNu {
  once(evento: string, ouvinte: (...args: never[]) => void): void;
  on(evento: string, ouvinte: (...args: never[]) => void): void;
  timeout(ms: number): { emitWithAck(evento: string, dados: unknown): Promise<unknown> };
  close(): void;
}

/**
 * A second session of the same account on a bare Socket.IO client: the floor for a message to arrive, and for the
 * server to acknowledge a message sent (`enviar` answers the milliseconds to the acknowledgement); `token` is the
 * session's access token, for bare REST calls.
 */
export async function clienteNu(servidor: ServidorDeReferencia) {
  const requerer = createRequire(path.join(raiz, "devserver/package.json"));
  const { io } = requerer("socket.io-client") as { io: (origem: string, opcoes: object) => SoqueteNu };
  const inicio = await fetch(`${servidor.origem}/v1/auth/qr/start`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ device: { deviceId: "bench-piso", deviceName: "bench", platform: "web" } }),
  }).then((r) => r.json() as Promise<{ pairingId: string; secret: string }>);
  await servidor.dev("POST", "pareamentos/aprovar", { pairingId: inicio.pairingId });
  const consulta = await fetch(`${servidor.origem}/v1/auth/qr/poll`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ pairingId: inicio.pairingId, secret: inicio.secret }),
  }).then((r) => r.json() as Promise<{ auth: { accessToken: string } }>);
  const conexao = io(servidor.origem, { transports: ["websocket"], auth: { token: consulta.auth.accessToken } });
  await new Promise<void>((resolve, reject) => {
    conexao.once("connect", () => resolve());
    conexao.once("connect_error", reject);
  });
  const chegadas = new Map<string, number>();
  conexao.on("message:new", (m: { content?: string }) => {
    if (m.content) chegadas.set(m.content, agora());
  });
  const enviar = async (conversationId: string, content: string) => {
    const inicio = agora();
    const carga = { clientMessageId: randomUUID(), conversationId, type: "TEXT", content, replyToMessageId: null };
    await conexao.timeout(10_000).emitWithAck("message:send", carga);
    return agora() - inicio;
  };
  return { chegadas, enviar, token: consulta.auth.accessToken, fechar: () => conexao.close() };
}

// In the page: once the row shows the text, the time of the frame after the one that painted it,
// read back from window.__mostrada.
export const vigiarPrevia = `
  const [id, texto] = arguments;
  window.__mostrada = null;
  const mostra = () =>
    document.querySelector('[data-conversa="' + id + '"] [data-teste="previa"]')?.textContent.includes(texto);
  const anotar = () => requestAnimationFrame(() => setTimeout(() => {
    window.__mostrada = performance.timeOrigin + performance.now();
  }, 0));
  if (mostra()) return anotar();
  const observador = new MutationObserver(() => {
    if (!mostra()) return;
    observador.disconnect();
    anotar();
  });
  observador.observe(document.body, { subtree: true, childList: true, characterData: true });
`;
