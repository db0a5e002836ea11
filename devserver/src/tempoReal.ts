// The Socket.IO side: handshake with auth.token, the client's events with their acknowledgements, typing
// and presence. Errors travel in acknowledgements as {error: {code, message, details}}.
import type { Server, Socket } from "socket.io";
import { conversaDoMembro } from "./acesso.js";
import { type Diario, mascarar } from "./diario.js";
import { ErroApi, comoErroApi, erro } from "./erros.js";
import { iso } from "./estado.js";
import { codigoDaFalha, esperar, type Falhas } from "./falhas.js";
import { marcarEntregue, marcarLida } from "./conversas.js";
import { enviarMensagem } from "./mensagens.js";
import type { Nucleo } from "./nucleo.js";
import { mensagemPara } from "./registros.js";
import { autenticar } from "./sessoes.js";

const MAX_PRESENCA = 200;

export class TempoReal {
  private conexoes = new Map<string, number>();

  constructor(private n: Nucleo, private falhas: Falhas, private diario: Diario) {}

  instalar(io: Server): void {
    io.use(async (socket, next) => {
      const auth = socket.handshake.auth;
      const entrada = this.diario.anotar("aperto", {
        auth: auth && Object.keys(auth).length > 0 ? mascarar(auth) : null,
        resultado: null,
      });
      const recusar = (e: ErroApi) => {
        entrada.resultado = e.codigo;
        next(erroDeHandshake(e));
      };
      const falha = this.falhas.tomar("socket connect");
      if (falha?.atrasoMs) await esperar(falha.atrasoMs);
      if (falha?.codigo || falha?.status) {
        const codigo = codigoDaFalha(falha);
        return recusar(new ErroApi(falha.status || 401, codigo, falha.mensagem ?? codigo));
      }
      try {
        const token = socket.handshake.auth?.token;
        const { sessao, usuario } = autenticar(this.n, typeof token === "string" ? token : null);
        socket.data.userId = usuario.id;
        socket.data.sessionId = sessao.id;
        Object.assign(entrada, { resultado: "aceito", sessionId: sessao.id, userId: usuario.id });
        next();
      } catch (e) {
        recusar(comoErroApi(e));
      }
    });
    io.on("connection", (socket) => this.conectar(socket));
  }

  online(userId: string): boolean {
    return (this.conexoes.get(userId) ?? 0) > 0 || this.n.estado.presencaSimulada.get(userId) === true;
  }

  presenca(userId: string) {
    const u = this.n.estado.usuarios.get(userId);
    return { userId, online: this.online(userId), lastSeenAt: u?.lastSeenAt ?? null };
  }

  avisarPresenca(userId: string): void {
    this.n.io?.to(`p:${userId}`).emit("presence:update", this.presenca(userId));
  }

  private conectar(socket: Socket): void {
    const userId: string = socket.data.userId;
    socket.join([`u:${userId}`, `s:${socket.data.sessionId}`]);
    socket.onAny((evento: string, ...args: unknown[]) => {
      this.diario.anotarEvento(evento, args, { sessionId: socket.data.sessionId, userId });
    });
    const antes = this.conexoes.get(userId) ?? 0;
    this.conexoes.set(userId, antes + 1);
    if (antes === 0) this.avisarPresenca(userId);
    socket.on("disconnect", () => {
      const resta = (this.conexoes.get(userId) ?? 1) - 1;
      if (resta > 0) {
        this.conexoes.set(userId, resta);
        return;
      }
      this.conexoes.delete(userId);
      const u = this.n.estado.usuarios.get(userId);
      if (u) u.lastSeenAt = iso();
      this.avisarPresenca(userId);
    });

    const n = this.n;
    this.comResposta(socket, "conversation:open", (p) => {
      const id = p?.conversationId ?? null;
      if (id !== null) conversaDoMembro(n, id, userId);
      socket.data.aberta = id;
      return { ok: true };
    });
    this.comResposta(socket, "message:send", (p) => ({
      message: mensagemPara(n, enviarMensagem(n, userId, p, { socketId: socket.id }), userId),
    }));
    this.comResposta(socket, "message:delivered", (p) => marcarEntregue(n, userId, p, socket.id));
    this.comResposta(socket, "message:read", (p) => marcarLida(n, userId, p?.conversationId, p?.lastReadMessageId, socket.id));
    this.comResposta(socket, "presence:subscribe", (p) => {
      const ids = p?.userIds;
      if (!Array.isArray(ids) || ids.length > MAX_PRESENCA || ids.some((x) => typeof x !== "string")) {
        throw erro.validacao(`userIds: lista de até ${MAX_PRESENCA} ids`, { field: "userIds" });
      }
      for (const sala of socket.rooms) if (sala.startsWith("p:")) socket.leave(sala);
      const conhecidos = (ids as string[]).filter((id) => n.estado.usuarios.has(id));
      socket.join(conhecidos.map((id) => `p:${id}`));
      return { presence: conhecidos.map((id) => this.presenca(id)) };
    });
    for (const evento of ["typing:start", "typing:stop"]) {
      socket.on(evento, (p) => {
        try {
          const { c } = conversaDoMembro(n, p?.conversationId, userId);
          const nome = n.estado.usuarios.get(userId)?.name ?? "";
          for (const m of c.members) n.emitir(m.userId, evento, { conversationId: c.id, userId, name: nome }, socket.id);
        } catch {
          // Typing from someone outside the conversation is dropped without a word.
        }
      });
    }
  }

  private comResposta(socket: Socket, evento: string, fn: (payload: any) => unknown): void {
    socket.on(evento, async (payload: unknown, ack?: unknown) => {
      const responder =
        typeof ack === "function"
          ? (v: unknown) => {
              this.diario.anotarResposta(ack, v);
              ack(v);
            }
          : () => {};
      const falha = this.falhas.tomar(`socket ${evento}`);
      let resposta: unknown;
      if (falha?.depois) resposta = this.executar(evento, fn, payload);
      if (falha?.atrasoMs) await esperar(falha.atrasoMs);
      if (falha?.status === 0) return; // no acknowledgement at all
      if (falha?.codigo || falha?.status) {
        const codigo = codigoDaFalha(falha);
        responder(new ErroApi(falha.status ?? 500, codigo, falha.mensagem ?? codigo, falha.detalhes).corpo());
        return;
      }
      responder(falha?.depois ? resposta : this.executar(evento, fn, payload));
    });
  }

  private executar(evento: string, fn: (payload: any) => unknown, payload: unknown): unknown {
    try {
      return fn(payload);
    } catch (e) {
      if (!(e instanceof ErroApi)) console.error(`[devserver] socket ${evento}:`, e);
      return comoErroApi(e).corpo();
    }
  }
}

function erroDeHandshake(e: ErroApi): Error {
  const err = new Error(e.codigo) as Error & { data?: unknown };
  err.data = e.corpo();
  return err;
}
