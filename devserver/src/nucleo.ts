// What every part of the server shares: the current state, the config, the origin, the signer and the
// socket server through which events leave.
import type { Server } from "socket.io";
import { Assinador } from "./armazenamento.js";
import type { Config } from "./config.js";
import { Estado } from "./estado.js";

export class Nucleo {
  estado = new Estado();
  origem = "";
  io: Server | null = null;
  readonly assinador = new Assinador();
  /** Timers started on behalf of the phone or the server; cleared on reset and on stop. */
  private timers = new Set<NodeJS.Timeout>();

  constructor(readonly config: Config) {}

  /** Sends an event to every socket of a user, optionally leaving one socket out (the one that caused it). */
  emitir(userId: string, evento: string, dados: unknown, exceto?: string): void {
    if (!this.io) return;
    const alvo = exceto ? this.io.to(`u:${userId}`).except(exceto) : this.io.to(`u:${userId}`);
    alvo.emit(evento, dados);
  }

  emitirSessao(sessionId: string, evento: string, dados: unknown): void {
    this.io?.to(`s:${sessionId}`).emit(evento, dados);
  }

  depois(ms: number, fn: () => void | Promise<void>): NodeJS.Timeout {
    const t = setTimeout(() => {
      this.timers.delete(t);
      Promise.resolve()
        .then(fn)
        .catch((e) => console.error("[devserver] tarefa adiada falhou:", e));
    }, ms);
    this.timers.add(t);
    return t;
  }

  cancelarTarefas(): void {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }
}
