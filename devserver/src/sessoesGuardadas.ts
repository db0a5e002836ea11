// Sessions that outlive the data: a reset may keep them, and a server started with a sessions file takes them back
// from the run before, so a signed-in app is accepted after the server restarts. Only hashes of tokens are kept, and
// the history key stays out of the file (a reloaded session gets no history archive). Message ids go on from where
// they were, so a signed-in app never gets a new message under the id of one it already stored.
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { Estado } from "./estado.js";
import type { Sessao } from "./tipos.js";

/** Moves sessions, their tokens, the waiting pairings and the message id counter from one state to another. */
export function copiarSessoes(de: Estado, para: Estado): void {
  para.proximoIdMensagem = Math.max(para.proximoIdMensagem, de.proximoIdMensagem);
  para.sessoes = de.sessoes;
  para.tokens = de.tokens;
  para.refreshes = de.refreshes;
  para.pareamentos = de.pareamentos;
}

export function guardarSessoes(e: Estado, arquivo: string): void {
  const dados = {
    proximoIdMensagem: e.proximoIdMensagem,
    sessoes: [...e.sessoes.values()].map((s) => ({ ...s, refreshAntigos: [...s.refreshAntigos], chaveHistorico: null })),
    tokens: [...e.tokens],
    refreshes: [...e.refreshes],
  };
  const provisorio = `${arquivo}.${process.pid}.tmp`;
  writeFileSync(provisorio, JSON.stringify(dados), { mode: 0o600 });
  renameSync(provisorio, arquivo);
}

/** The sessions a previous run saved, in a state of their own; null for a missing file (a first run). A damaged
 * file stops the start. */
export function lerSessoes(arquivo: string): Estado | null {
  let texto: string;
  try {
    texto = readFileSync(arquivo, "utf8");
  } catch (erro) {
    if ((erro as NodeJS.ErrnoException).code === "ENOENT") return null;
    throw erro;
  }
  let dados: any;
  try {
    dados = JSON.parse(texto);
    if (!Array.isArray(dados.sessoes) || !Array.isArray(dados.tokens) || !Array.isArray(dados.refreshes)) throw new Error();
  } catch {
    throw new Error(`arquivo de sessões ilegível: ${arquivo}`);
  }
  const e = new Estado();
  for (const s of dados.sessoes as (Omit<Sessao, "refreshAntigos"> & { refreshAntigos: string[] })[]) {
    e.sessoes.set(s.id, { ...s, refreshAntigos: new Set(s.refreshAntigos) });
  }
  e.tokens = new Map(dados.tokens);
  e.refreshes = new Map(dados.refreshes);
  if (Number.isInteger(dados.proximoIdMensagem)) e.proximoIdMensagem = dados.proximoIdMensagem;
  return e;
}
