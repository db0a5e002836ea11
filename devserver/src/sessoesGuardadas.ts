// Sessions that outlive the data: a reset may keep them, and a server started with a sessions file takes them back
// from the run before, so a signed-in app is accepted after the server restarts. Only hashes of tokens are kept, and
// the history key stays out of the file (a reloaded session gets no history archive).
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { Estado } from "./estado.js";
import type { Sessao } from "./tipos.js";

/** Moves sessions, their tokens and the waiting pairings from one state to another. */
export function copiarSessoes(de: Estado, para: Estado): void {
  para.sessoes = de.sessoes;
  para.tokens = de.tokens;
  para.refreshes = de.refreshes;
  para.pareamentos = de.pareamentos;
}

export function guardarSessoes(e: Estado, arquivo: string): void {
  const dados = {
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
  return e;
}
