// What the client shows outside the window. For now the unread badge: the host draws it on the task bar and tray;
// the client sends it the total only when it changed.
import { selo, totalNaoLidas } from "../host/comandos";

// The last total sent to the host; -1 so that the first total is always sent.
let ultimoSelo = -1;
// Moves at every zeroing, so a total read for the account being signed out is never sent afterwards.
let geracao = 0;
let emCurso: Promise<void> | null = null;
let deNovo = false;

async function totalAgora(): Promise<number> {
  try {
    const total = await totalNaoLidas();
    return typeof total === "number" && Number.isInteger(total) && total >= 0 ? total : 0;
  } catch {
    return 0;
  }
}

async function rodada(): Promise<void> {
  try {
    do {
      deNovo = false;
      const minha = geracao;
      const total = await totalAgora();
      if (minha !== geracao || total === ultimoSelo) continue;
      ultimoSelo = total;
      try {
        await selo(total);
      } catch {
        // The next change sends a total again.
      }
    } while (deNovo);
  } finally {
    // Cleared in the same step as the last check of deNovo: a call that came later would otherwise join a round
    // that has already decided to end, and its total would never be read.
    emCurso = null;
  }
}

/**
 * Sends the store's unread total to the host when it differs from the last one sent. A burst of writes asks this
 * many times at once; the calls made while one reads join it and cause a single further read, so the last total
 * always reaches the host without one read per write.
 */
export function atualizarSelo(): Promise<void> {
  if (emCurso !== null) {
    deNovo = true;
    return emCurso;
  }
  emCurso = rodada();
  return emCurso;
}

/** Clears the badge at sign-out and remembers 0; a failure is ignored. */
export async function zerarSelo(): Promise<void> {
  geracao += 1;
  deNovo = false;
  ultimoSelo = 0;
  try {
    await selo(0);
  } catch {
    // Nothing to do: the next account's first total replaces it.
  }
}
