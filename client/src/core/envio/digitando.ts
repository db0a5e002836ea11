// The typing signals of this user's composers, one state per conversation: "typing:start" at most once every
// `digitandoIntervaloMs` while the text keeps changing, and "typing:stop" once the text has been quiet for
// `digitandoParadoMs`, is cleared or is sent. Signals are never queued while disconnected: the other side's
// indication lapses by itself.
import { constantes } from "../comum/estado";
import { aoEsquecerConta } from "../comum/memoriaDaConta";
import { emitirTempoReal } from "../conexao/tempoReal";

interface Digitacao {
  /** When the last "typing:start" went out; 0 after a stop. */
  inicio: number;
  parada: ReturnType<typeof setTimeout> | null;
}

const composicoes = new Map<string, Digitacao>();

/** The composer's text changed (editing a message included). */
export function digitei(conversa: string, texto: string): void {
  if (texto.trim() === "") {
    pareiDeDigitar(conversa);
    return;
  }
  let d = composicoes.get(conversa);
  if (d === undefined) {
    d = { inicio: 0, parada: null };
    composicoes.set(conversa, d);
  }
  const agora = Date.now();
  if (agora - d.inicio > constantes.digitandoIntervaloMs) {
    emitirTempoReal("typing:start", { conversationId: conversa });
    d.inicio = agora;
  }
  if (d.parada !== null) clearTimeout(d.parada);
  d.parada = setTimeout(() => pareiDeDigitar(conversa), constantes.digitandoParadoMs);
}

/** Stops typing now: "typing:stop" goes out when a start was sent since the last stop. */
export function pareiDeDigitar(conversa: string): void {
  const d = composicoes.get(conversa);
  if (d === undefined) return;
  composicoes.delete(conversa);
  if (d.parada !== null) clearTimeout(d.parada);
  if (d.inicio > 0) emitirTempoReal("typing:stop", { conversationId: conversa });
}

/**
 * The composer goes away (the conversation is left, or the user signs out when no conversation is named): its
 * timer is cancelled without a "typing:stop", and the other side's indication lapses by itself.
 */
export function esquecerDigitacao(conversa?: string): void {
  for (const [id, d] of composicoes) {
    if (conversa !== undefined && id !== conversa) continue;
    if (d.parada !== null) clearTimeout(d.parada);
    composicoes.delete(id);
  }
}

aoEsquecerConta(() => esquecerDigitacao());
