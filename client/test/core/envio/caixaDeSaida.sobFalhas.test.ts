// @vitest-environment node
// Every message reaches the server once and in order, whatever the network does: 200 sends to the reference server
// while it drops sockets, fails REST sends, delays and loses acknowledgements (also after storing the message),
// expires the access token, and while the client restarts with rows still waiting.
import { type ChildProcess, spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import { definirOrigem, definirTransporte } from "../../../src/core/conexao/http";
import { gravarSessao, type RespostaDeAutenticacao } from "../../../src/core/conexao/sessao";
import {
  aoConectar,
  conectarTempoReal,
  fecharTempoReal,
  tempoRealConectado,
} from "../../../src/core/conexao/tempoReal";
import { enviarTexto, esvaziarCaixaDeSaida, pararCaixaDeSaida } from "../../../src/core/envio/caixaDeSaida";
import { esquecerRecibos } from "../../../src/core/leitura/recibos";
import { host } from "../hostFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

type Registro = Record<string, unknown>;

// bench/saida/run raises the count for a longer soak; the faults and restarts grow with it.
const ENVIOS = Number(process.env.DOVURO_ENVIOS ?? 200);
const ESCALA = Math.max(1, Math.round(ENVIOS / 200));
const CONVERSAS = ["dm_ana_bruno", "grp_familia", "dm_ana_joao"];

let servidor: ChildProcess;
let origem = "";

/** Starts devserver/run on a free port and answers its origin. */
function iniciarServidor(): Promise<string> {
  servidor = spawn(path.resolve(import.meta.dirname, "../../../../devserver/run"), ["--porta", "0"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  return new Promise((resolve, reject) => {
    servidor.on("exit", (codigo) => reject(new Error(`o servidor de referência terminou (${codigo})`)));
    createInterface({ input: servidor.stdout as NodeJS.ReadableStream }).once("line", (linha) =>
      resolve(linha.trim().replace(/\/+$/, "")),
    );
  });
}

async function pedir<T>(metodo: string, caminho: string, corpo?: unknown): Promise<T> {
  const resposta = await fetch(`${origem}${caminho}`, {
    method: metodo,
    headers: { "Content-Type": "application/json" },
    body: corpo === undefined ? undefined : JSON.stringify(corpo),
  });
  const texto = await resposta.text();
  if (!resposta.ok) throw new Error(`${caminho} respondeu ${resposta.status}: ${texto}`);
  return (texto === "" ? null : JSON.parse(texto)) as T;
}

/** Pairs a new device with the phone's account, as the sign-in screen does. */
async function parear(): Promise<RespostaDeAutenticacao> {
  const aparelho = { deviceId: "teste-falhas", deviceName: "Teste", platform: "web" };
  const inicio = await pedir<{ pairingId: string; secret: string }>("POST", "/v1/auth/qr/start", { device: aparelho });
  await pedir("POST", "/dev/pareamentos/aprovar", { pairingId: inicio.pairingId });
  const consulta = await pedir<{ auth: RespostaDeAutenticacao }>("POST", "/v1/auth/qr/poll", inicio);
  return consulta.auth;
}

/** A small seeded generator, so a failing run can be repeated. */
function sorteio(semente: number) {
  let s = semente >>> 0;
  return (n: number) => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * n);
  };
}

const dormir = (ms: number) => new Promise((r) => setTimeout(r, ms));
const falha = (regra: Registro) => pedir("POST", "/dev/falhas", regra);
const envioPorSocket = "socket message:send";
const envioPorRest = "POST /v1/conversations/{conversationId}/messages";

// Each fault with how often it comes in a run. A lost acknowledgement costs the client its whole wait (10 s), so
// those come less often: the run stays near a minute.
const FALHAS: [string, number, () => Promise<unknown>][] = [
  ["derruba os sockets", 3, () => pedir("POST", "/dev/sockets/derrubar", {})],
  ["REST 503", 3, () => falha({ rota: envioPorRest, vezes: 2, status: 503 })],
  ["REST grava e perde a resposta", 2, () => falha({ rota: envioPorRest, vezes: 1, status: 0, depois: true })],
  ["confirmação lenta", 3, () => falha({ rota: envioPorSocket, vezes: 2, atrasoMs: 1500 })],
  ["confirmação perdida", 1, () => falha({ rota: envioPorSocket, vezes: 1, status: 0 })],
  ["grava e perde a confirmação", 2, () => falha({ rota: envioPorSocket, vezes: 1, status: 0, depois: true })],
  ["confirmação com erro passageiro", 3, () => falha({ rota: envioPorSocket, vezes: 1, status: 500 })],
  ["token vencido", 3, () => pedir("POST", "/dev/tokens/expirar", {})],
];

/** The faults of one run in an order the generator picked. */
function programa(aleatorio: (n: number) => number) {
  const lista = FALHAS.flatMap(([nome, vezes, injetar]) =>
    Array.from({ length: vezes * ESCALA }, () => ({ nome, injetar })),
  );
  for (let i = lista.length - 1; i > 0; i--) {
    const j = aleatorio(i + 1);
    [lista[i], lista[j]] = [lista[j] as (typeof lista)[0], lista[i] as (typeof lista)[0]];
  }
  return lista;
}

/** What a restart leaves: the rows in the store and nothing of the page's memory but the signed-in session. */
function reiniciarOCliente() {
  pararCaixaDeSaida();
  fecharTempoReal();
  esquecerRecibos();
  conectarTempoReal();
  void esvaziarCaixaDeSaida();
}

beforeAll(async () => {
  origem = await iniciarServidor();
  host.zerar();
  definirOrigem(origem);
  definirTransporte(async (p) => {
    const r = await fetch(p.url, {
      method: p.method,
      headers: p.headers,
      body: p.body,
      signal: AbortSignal.any([p.signal, AbortSignal.timeout(p.timeoutMs)]),
    });
    return { status: r.status, headers: Object.fromEntries(r.headers), body: await r.text() };
  });
  const auth = await parear();
  await gravarSessao(auth);
  estadoCliente.set({ eu: { id: auth.user.id, name: "Ana" } });
  for (const id of CONVERSAS) host.conversas.set(id, { id, type: id.startsWith("dm_") ? "DIRECT" : "GROUP" });
}, 60_000);

afterAll(() => {
  pararCaixaDeSaida();
  fecharTempoReal();
  esquecerRecibos();
  definirTransporte(null);
  servidor?.kill("SIGTERM");
});

it(
  `${ENVIOS} sends under faults reach the server once each, in order, and all show as sent`,
  async () => {
    const tirar = aoConectar(() => void esvaziarCaixaDeSaida());
    conectarTempoReal();
    // Another seed repeats the run with other faults at other moments: DOVURO_SEMENTE_FALHAS=<n>.
    const aleatorio = sorteio(Number(process.env.DOVURO_SEMENTE_FALHAS ?? 20261215));
    const ordem = new Map<string, string[]>(CONVERSAS.map((c) => [c, []]));
    const injetadas: string[] = [];

    const falhas = programa(aleatorio);
    const passo = Math.floor(ENVIOS / (falhas.length + 1));
    const reinicios = Array.from({ length: 2 * ESCALA }, (_, k) => Math.floor(((k + 0.5) * ENVIOS) / (2 * ESCALA)));
    await vi.waitFor(() => expect(tempoRealConectado()).toBe(true));

    for (let i = 0; i < ENVIOS; i++) {
      const falha = i % passo === passo - 1 ? falhas.shift() : undefined;
      if (falha) {
        injetadas.push(falha.nome);
        await falha.injetar();
      }
      if (reinicios.includes(i)) reiniciarOCliente();
      const conversa = CONVERSAS[aleatorio(CONVERSAS.length)] as string;
      const chave = await enviarTexto(conversa, `envio ${i}`);
      expect(chave).toBeTypeOf("string");
      // The row's key is the sender's id and the client message id.
      ordem.get(conversa)?.push((chave as string).split(":").at(-1) as string);
      await dormir(10 + aleatorio(40));
    }

    // The faults still armed would only slow the end down; what matters is that nothing is lost or doubled.
    await pedir("DELETE", "/dev/falhas");
    const esperando = () =>
      [...host.mensagens.values()].filter((m) => m.localStatus !== undefined && m.localStatus !== null);
    await vi.waitFor(
      async () => {
        await esvaziarCaixaDeSaida();
        expect(esperando().map((m) => `${m.content} ${m.localStatus}`)).toEqual([]);
      },
      { timeout: 120_000, interval: 500 },
    );
    tirar();

    const estado = await pedir<{ mensagens: Registro[] }>("GET", "/dev/estado");
    const minhas = new Set([...ordem.values()].flat());
    const noServidor = estado.mensagens.filter((m) => minhas.has(m.clientMessageId as string));
    const vezes = new Map<string, number>();
    for (const m of noServidor)
      vezes.set(m.clientMessageId as string, (vezes.get(m.clientMessageId as string) ?? 0) + 1);
    const repetidas = [...vezes.values()].filter((n) => n > 1).length;
    if (process.env.DOVURO_ENVIOS) {
      console.log(
        `${ENVIOS} envios, ${injetadas.length} falhas, ${reinicios.length} reinícios: ${vezes.size} no servidor, ` +
          `${repetidas} repetidas, ${esperando().length} esperando no app`,
      );
    }
    expect(
      [...vezes.values()].filter((n) => n !== 1),
      `falhas: ${injetadas.join(", ")}`,
    ).toEqual([]);
    expect(vezes.size).toBe(ENVIOS);
    for (const [conversa, ids] of ordem) {
      const guardadas = noServidor
        .filter((m) => m.conversationId === conversa)
        .sort((a, b) => (a.id as number) - (b.id as number))
        .map((m) => m.clientMessageId);
      expect(guardadas, `ordem em ${conversa}`).toEqual(ids);
    }
  },
  240_000 * ESCALA,
);
