// Delivery receipts: gathered per conversation for a moment, sent once over the realtime connection for the
// highest message id, and remembered once acknowledged so that nothing is reported twice in this page's life.
// Also the user's own read position, which the realtime connection reports when another device read.
import { minhaLeitura } from "../host/comandos";
import { constantes, marcarMudanca, meuId } from "./estado";
import { atualizarSelo } from "./notificacoes";
import { pedirTempoReal, tempoRealConectado } from "./tempoReal";

const ESPERA_DO_RECIBO_MS = 8000;

type Relogio = ReturnType<typeof setTimeout>;

// Conversation id → message id. Maps, not objects: the ids come from the server.
const entregaPendente = new Map<string, number>();
const entregaConfirmada = new Map<string, number>();
const relogiosDeEntrega = new Map<string, Relogio>();
// Moves when the receipts are dropped, so an acknowledgement of the previous account changes nothing.
let geracao = 0;

function idValido(id: unknown): id is number {
  return typeof id === "number" && Number.isSafeInteger(id) && id > 0;
}

/** Queues a delivery receipt up to the message; calls within the gathering delay push the send further out. */
export function marcarEntregue(conversa: string, id: number): void {
  if (typeof conversa !== "string" || conversa === "" || !idValido(id)) return;
  if ((entregaConfirmada.get(conversa) ?? 0) >= id) return;
  entregaPendente.set(conversa, Math.max(id, entregaPendente.get(conversa) ?? 0));
  clearTimeout(relogiosDeEntrega.get(conversa));
  relogiosDeEntrega.set(
    conversa,
    setTimeout(() => {
      relogiosDeEntrega.delete(conversa);
      void enviarEntrega(conversa);
    }, constantes.entregueMs),
  );
}

async function enviarEntrega(conversa: string): Promise<void> {
  const pendente = entregaPendente.get(conversa);
  if (pendente === undefined) return;
  if ((entregaConfirmada.get(conversa) ?? 0) >= pendente) {
    entregaPendente.delete(conversa);
    return;
  }
  // Delivery receipts travel only over the realtime connection: this one waits for the next connection.
  if (!tempoRealConectado()) return;
  const minha = geracao;
  try {
    await pedirTempoReal("message:delivered", { conversationId: conversa, messageId: pendente }, ESPERA_DO_RECIBO_MS);
  } catch {
    // Still pending: it goes out with the next connection or the next receipt of this conversation.
    return;
  }
  if (minha !== geracao) return;
  entregaConfirmada.set(conversa, Math.max(pendente, entregaConfirmada.get(conversa) ?? 0));
  // A higher id queued while this one was on its way stays pending.
  if (entregaPendente.get(conversa) === pendente) entregaPendente.delete(conversa);
}

/** Sends every pending receipt now; called on each successful realtime connection. */
export function enviarRecibosPendentes(): void {
  for (const conversa of [...entregaPendente.keys()]) {
    clearTimeout(relogiosDeEntrega.get(conversa));
    relogiosDeEntrega.delete(conversa);
    void enviarEntrega(conversa);
  }
}

/** Drops every pending receipt, its timer and what was acknowledged (sign-out). */
export function esquecerRecibos(): void {
  for (const relogio of relogiosDeEntrega.values()) clearTimeout(relogio);
  relogiosDeEntrega.clear();
  entregaPendente.clear();
  entregaConfirmada.clear();
  geracao += 1;
}

/** Records in the store that the user has read the conversation up to the message, and updates the badge. */
export async function aplicarMinhaLeitura(conversa: string, id: number): Promise<void> {
  await minhaLeitura(conversa, id, meuId());
  marcarMudanca();
  void atualizarSelo();
}
