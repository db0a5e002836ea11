// The one realtime connection of the open account: its settings, the token its handshake presents, the reconnection
// policy on top of the library's own back-off, and requests with acknowledgement. Event handlers are bound by the
// creation hook once per connection object, so a reconnect never binds them twice.
import { io, type Socket } from "socket.io-client";
import { objetoOuNulo, semSurrogatosSoltos } from "../../registros";
import { constantes, estadoCliente } from "../comum/estado";
import { ApiError, origem } from "./http";
import { renovarSessao, sessaoAtual, tokenValido } from "./sessao";

export type { Socket } from "socket.io-client";

// After this many refusals in a row the server clearly keeps refusing the renewed token: slow down.
const RECUSAS_RAPIDAS = 3;
const RELIGAR_APOS_RENOVAR_MS = 200;
const RELIGAR_DEVAGAR_MS = 10_000;
const RELIGAR_SEM_REDE_MS = 5000;
const RELIGAR_APOS_RECUSA_MS = 3000;
const RELIGAR_APOS_SERVIDOR_MS = 1500;

let conexao: Socket | null = null;
let recusas = 0;
let religamento: ReturnType<typeof setTimeout> | null = null;
const aoConectarOuvintes = new Set<() => void>();
let aoCriar: ((conexao: Socket) => void) | null = null;
let aoRevogar: (() => void) | null = null;

function definirConexao(estado: "desconectado" | "conectando" | "conectado"): void {
  if (estadoCliente.get().conexao !== estado) estadoCliente.set({ conexao: estado });
}

// Asked by the library before every attempt, automatic ones included, so each presents the newest token.
function autenticar(responder: (dados: { token: string }) => void): void {
  const reserva = () => sessaoAtual()?.accessToken ?? "";
  tokenValido().then(
    (token) => responder({ token: token ?? reserva() }),
    () => responder({ token: reserva() }),
  );
}

function agendarReconexao(atrasoMs: number): void {
  if (religamento !== null) clearTimeout(religamento);
  religamento = setTimeout(() => {
    religamento = null;
    if (conexao === null || conexao.connected || sessaoAtual() === null) return;
    definirConexao("conectando");
    conexao.connect();
  }, atrasoMs);
}

function conectou(): void {
  recusas = 0;
  definirConexao("conectado");
  for (const ouvinte of [...aoConectarOuvintes]) {
    try {
      ouvinte();
    } catch {
      // One listener's failure must not keep the others from catching up.
    }
  }
}

function caiu(este: Socket, motivo: string): void {
  definirConexao(este.active ? "conectando" : "desconectado");
  if (motivo === "io server disconnect" && sessaoAtual() !== null) agendarReconexao(RELIGAR_APOS_SERVIDOR_MS);
}

function recusado(este: Socket, erro: Error): void {
  const codigo = erro?.message;
  if (codigo === "SESSION_REVOKED") {
    aoRevogar?.();
    return;
  }
  if (codigo === "TOKEN_EXPIRED" || codigo === "UNAUTHENTICATED") {
    recusas += 1;
    definirConexao("conectando");
    renovarSessao().then(
      () => agendarReconexao(recusas > RECUSAS_RAPIDAS ? RELIGAR_DEVAGAR_MS : RELIGAR_APOS_RENOVAR_MS),
      (falha: unknown) => {
        // A renewal refused by the server has already ended the session; anything else waits for focus or network.
        if (falha instanceof ApiError && falha.rede) agendarReconexao(RELIGAR_SEM_REDE_MS);
      },
    );
    return;
  }
  if (este.active) {
    definirConexao("conectando");
  } else {
    definirConexao("desconectado");
    agendarReconexao(RELIGAR_APOS_RECUSA_MS);
  }
}

function criarConexao(): Socket {
  const nova = io(origem(), {
    path: "/socket.io/",
    transports: ["websocket"],
    autoConnect: false,
    // Every account gets a manager of its own, never one cached from an earlier connection.
    forceNew: true,
    reconnection: true,
    reconnectionAttempts: Number.POSITIVE_INFINITY,
    reconnectionDelay: 1000,
    reconnectionDelayMax: 15_000,
    randomizationFactor: 0.5,
    timeout: 15_000,
    auth: autenticar,
  });
  aoCriar?.(nova);
  nova.on("connect", conectou);
  nova.on("disconnect", (motivo) => caiu(nova, motivo));
  nova.on("connect_error", (erro) => recusado(nova, erro));
  nova.io.on("reconnect_attempt", () => definirConexao("conectando"));
  return nova;
}

/** Connects the realtime channel, creating the connection on first use. Call only while an account is open. */
export function conectarTempoReal(): void {
  if (conexao !== null) {
    if (!conexao.connected && !conexao.active) {
      definirConexao("conectando");
      conexao.connect();
    }
    return;
  }
  conexao = criarConexao();
  definirConexao("conectando");
  conexao.connect();
}

/** Closes and drops the connection with all its handlers (sign-out); the next account gets a new one. */
export function fecharTempoReal(): void {
  if (religamento !== null) clearTimeout(religamento);
  religamento = null;
  const fechada = conexao;
  conexao = null;
  if (fechada !== null) {
    fechada.removeAllListeners();
    fechada.offAny();
    fechada.io.removeAllListeners();
    fechada.disconnect();
  }
  recusas = 0;
  definirConexao("desconectado");
}

/** Reconnects at once when the connection is down (window focus, network back). */
export function religarTempoReal(): void {
  if (conexao === null || conexao.connected) return;
  definirConexao("conectando");
  conexao.connect();
}

export function tempoRealConectado(): boolean {
  return conexao?.connected === true;
}

/** Adds a listener called on every successful connection; answers its removal. */
export function aoConectar(ouvinte: () => void): () => void {
  aoConectarOuvintes.add(ouvinte);
  return () => {
    aoConectarOuvintes.delete(ouvinte);
  };
}

/** The hook told of each newly created connection, once, before it connects. */
export function aoCriarConexao(gancho: ((conexao: Socket) => void) | null): void {
  aoCriar = gancho;
}

/** The hook told when the server refuses the handshake because the session was revoked. */
export function aoRecusarSessao(gancho: (() => void) | null): void {
  aoRevogar = gancho;
}

const comoObjeto = objetoOuNulo;

/**
 * Sends an event and resolves with the server's acknowledgement. Fails at once with "NETWORK" while disconnected
 * (nothing is queued), with "TIMEOUT" when no acknowledgement comes in time, and with the server's error when the
 * acknowledgement carries one.
 */
export function pedirTempoReal<T = unknown>(
  evento: string,
  dados: unknown,
  esperaMs: number = constantes.ackMs,
): Promise<T> {
  const atual = conexao;
  if (atual === null || !atual.connected) return Promise.reject(new ApiError("NETWORK", "Desconectado", 0));
  return new Promise<T>((resolver, rejeitar) => {
    atual.timeout(esperaMs).emit(evento, dados, (falha: Error | null, resposta: unknown) => {
      if (falha) {
        // The library also ends the wait early when the connection drops.
        rejeitar(
          atual.connected
            ? new ApiError("TIMEOUT", "Sem resposta do servidor", 0)
            : new ApiError("NETWORK", "Desconectado", 0),
        );
        return;
      }
      const recusa = comoObjeto(resposta)?.error;
      if (recusa !== undefined && recusa !== null) {
        const erro = comoObjeto(recusa) ?? {};
        rejeitar(
          new ApiError(
            typeof erro.code === "string" ? erro.code : "INTERNAL",
            typeof erro.message === "string" && erro.message !== "" ? erro.message : "Erro",
            0,
            comoObjeto(erro.details) ?? {},
          ),
        );
        return;
      }
      // The acknowledgement carries server records (the stored copy of a sent message) into the store.
      resolver(semSurrogatosSoltos(resposta) as T);
    });
  });
}

/** Sends an event without acknowledgement; while disconnected it is dropped, never queued. */
export function emitirTempoReal(evento: string, dados: unknown): void {
  if (conexao?.connected) conexao.emit(evento, dados);
}
