// A real Socket.IO server on 127.0.0.1 and a random port, playing the messaging server's realtime side in core
// tests: it checks the handshake token with the test's own rule, keeps the connected sockets and records what
// clients send.
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { Server, type Socket as SocketDoServidor } from "socket.io";

export interface ServidorDeTeste {
  io: Server;
  origem: string;
  /** The token every handshake presented, in order. */
  tokens: string[];
  /** Events clients sent, with their payloads. */
  recebidos: { evento: string; dados: unknown }[];
  sockets: SocketDoServidor[];
  /** Answers a handshake's token with a refusal code, or null to accept it. */
  recusa: (token: string) => string | null;
  /** Acknowledges a client's event; undefined leaves it unacknowledged. */
  responder: (evento: string, dados: unknown) => unknown;
  atual(): SocketDoServidor;
  fechar(): Promise<void>;
}

export async function iniciarServidor(): Promise<ServidorDeTeste> {
  const http = createServer();
  const io = new Server(http, { transports: ["websocket"] });
  const servidor: ServidorDeTeste = {
    io,
    origem: "",
    tokens: [],
    recebidos: [],
    sockets: [],
    recusa: () => null,
    responder: () => ({ ok: true }),
    atual() {
      const s = servidor.sockets.at(-1);
      if (s === undefined) throw new Error("Nenhum cliente conectado");
      return s;
    },
    fechar: () => new Promise((resolver) => io.close(() => resolver())),
  };
  io.use((socket, next) => {
    const token = String(socket.handshake.auth?.token ?? "");
    servidor.tokens.push(token);
    const codigo = servidor.recusa(token);
    next(codigo === null ? undefined : new Error(codigo));
  });
  io.on("connection", (socket) => {
    servidor.sockets.push(socket);
    socket.onAny((evento: string, dados: unknown, ack?: (resposta: unknown) => void) => {
      servidor.recebidos.push({ evento, dados });
      const resposta = servidor.responder(evento, dados);
      if (typeof ack === "function" && resposta !== undefined) ack(resposta);
    });
  });
  await new Promise<void>((resolver) => http.listen(0, "127.0.0.1", resolver));
  servidor.origem = `http://127.0.0.1:${(http.address() as AddressInfo).port}`;
  return servidor;
}
