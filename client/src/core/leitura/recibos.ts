// Delivery and read receipts: gathered per conversation for a moment, sent once for the highest message id, and
// remembered once acknowledged so that nothing is reported twice in this page's life. Delivery receipts travel only
// over the realtime connection; read receipts fall back to REST while it is down. Also the user's own read
// position, which the conversation view records and the realtime connection reports when another device read.
import { minhaLeitura } from "../../host/comandos";
import { atualizarSelo } from "../alertas/notificacoes";
import { diagnosticarEm } from "../comum/diagnostico";
import { constantes, marcarMudanca, meuId } from "../comum/estado";
import { aoEsquecerConta } from "../comum/memoriaDaConta";
import { api } from "../conexao/api";
import { pedirTempoReal, tempoRealConectado } from "../conexao/tempoReal";

const ESPERA_DO_RECIBO_MS = 8000;

type Relogio = ReturnType<typeof setTimeout>;

interface Fila {
  atrasoMs: number;
  /** Sends the receipt; null when it has to wait for the connection. */
  enviar: (conversa: string, id: number) => Promise<unknown> | null;
  // Conversation id → message id. Maps, not objects: the ids come from the server.
  pendente: Map<string, number>;
  confirmado: Map<string, number>;
  relogios: Map<string, Relogio>;
}

function fila(atrasoMs: number, enviar: Fila["enviar"]): Fila {
  return { atrasoMs, enviar, pendente: new Map(), confirmado: new Map(), relogios: new Map() };
}

const entregas = fila(constantes.entregueMs, (conversa, id) =>
  tempoRealConectado()
    ? pedirTempoReal("message:delivered", { conversationId: conversa, messageId: id }, ESPERA_DO_RECIBO_MS)
    : null,
);

const leituras = fila(constantes.lidaMs, (conversa, id) =>
  tempoRealConectado()
    ? pedirTempoReal("message:read", { conversationId: conversa, lastReadMessageId: id }, ESPERA_DO_RECIBO_MS)
    : api.conversas.lida(conversa, id),
);

// Moves when the receipts are dropped, so an acknowledgement of the previous account changes nothing.
let geracao = 0;

function idValido(id: unknown): id is number {
  return typeof id === "number" && Number.isSafeInteger(id) && id > 0;
}

// Queues a receipt; calls within the gathering delay push the send further out. Answers whether it was queued.
function enfileirar(f: Fila, conversa: string, id: number): boolean {
  if (typeof conversa !== "string" || conversa === "" || !idValido(id)) return false;
  if ((f.confirmado.get(conversa) ?? 0) >= id) return false;
  f.pendente.set(conversa, Math.max(id, f.pendente.get(conversa) ?? 0));
  clearTimeout(f.relogios.get(conversa));
  f.relogios.set(
    conversa,
    setTimeout(() => {
      f.relogios.delete(conversa);
      void enviar(f, conversa);
    }, f.atrasoMs),
  );
  return true;
}

async function enviar(f: Fila, conversa: string): Promise<void> {
  const pendente = f.pendente.get(conversa);
  if (pendente === undefined) return;
  if ((f.confirmado.get(conversa) ?? 0) >= pendente) {
    f.pendente.delete(conversa);
    return;
  }
  const pedido = f.enviar(conversa, pendente);
  if (pedido === null) return;
  const minha = geracao;
  try {
    await pedido;
  } catch {
    // Still pending: it goes out with the next connection or the next receipt of this conversation.
    return;
  }
  if (minha !== geracao) return;
  f.confirmado.set(conversa, Math.max(pendente, f.confirmado.get(conversa) ?? 0));
  // A higher id queued while this one was on its way stays pending.
  if (f.pendente.get(conversa) === pendente) f.pendente.delete(conversa);
}

/** Queues a delivery receipt up to the message. */
export function marcarEntregue(conversa: string, id: number): void {
  enfileirar(entregas, conversa, id);
}

/** Queues a read receipt up to the message, and a delivery receipt with it. */
export function marcarLida(conversa: string, id: number): void {
  if (enfileirar(leituras, conversa, id)) enfileirar(entregas, conversa, id);
}

function enviarAgora(f: Fila): void {
  for (const conversa of [...f.pendente.keys()]) {
    clearTimeout(f.relogios.get(conversa));
    f.relogios.delete(conversa);
    void enviar(f, conversa);
  }
}

/** Sends every pending receipt now; called on each successful realtime connection. */
export function enviarRecibosPendentes(): void {
  enviarAgora(entregas);
  enviarAgora(leituras);
}

/** Drops every pending receipt, its timer and what was acknowledged (sign-out). */
export function esquecerRecibos(): void {
  for (const f of [entregas, leituras]) {
    for (const relogio of f.relogios.values()) clearTimeout(relogio);
    f.relogios.clear();
    f.pendente.clear();
    f.confirmado.clear();
  }
  geracao += 1;
}

/** Records in the store that the user has read the conversation up to the message, and updates the badge. */
export async function aplicarMinhaLeitura(conversa: string, id: number): Promise<void> {
  await minhaLeitura(conversa, id, meuId());
  marcarMudanca({ conversas: [conversa] });
  void atualizarSelo();
}

/** The user saw the conversation up to the message: the read receipt, and the read position in the store. */
export function marcarLidas(conversa: string, id: number): void {
  marcarLida(conversa, id);
  aplicarMinhaLeitura(conversa, id).catch(diagnosticarEm("gravar a leitura"));
}

aoEsquecerConta(esquecerRecibos);
