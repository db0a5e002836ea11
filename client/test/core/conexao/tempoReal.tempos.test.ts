// The reconnection policy's timings, against a stand-in for the Socket.IO client built from its documented
// behaviour: `active` stays true while the library retries by itself, a refused handshake or a server-ended
// connection leaves it false, and `connect()` starts an attempt.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import { apagarSessao } from "../../../src/core/conexao/sessao";
import {
  aoConectar,
  aoCriarConexao,
  aoRecusarSessao,
  conectarTempoReal,
  fecharTempoReal,
  religarTempoReal,
} from "../../../src/core/conexao/tempoReal";
import { autenticacao, caminho, entrar, instalarRest, ORIGEM, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

type Ouvinte = (...args: unknown[]) => void;

const falso = vi.hoisted(() => {
  class Emissor {
    ouvintes = new Map<string, Ouvinte[]>();
    on(evento: string, ouvinte: Ouvinte) {
      this.ouvintes.set(evento, [...(this.ouvintes.get(evento) ?? []), ouvinte]);
      return this;
    }
    disparar(evento: string, ...args: unknown[]) {
      for (const ouvinte of this.ouvintes.get(evento) ?? []) ouvinte(...args);
    }
    removeAllListeners() {
      this.ouvintes.clear();
      return this;
    }
  }
  class SocketFalso extends Emissor {
    connected = false;
    active = false;
    io = new Emissor();
    connect = vi.fn(() => {
      this.active = true;
      return this;
    });
    disconnect = vi.fn(() => {
      this.active = false;
      this.connected = false;
      return this;
    });
    offAny = vi.fn(() => this);
    constructor(
      readonly url: string,
      readonly opcoes: Record<string, unknown>,
    ) {
      super();
    }
    /** The library's view of a successful handshake. */
    aceitar() {
      this.connected = true;
      this.disparar("connect");
    }
    recusar(codigo: string, tentaDeNovo = false) {
      this.connected = false;
      this.active = tentaDeNovo;
      this.disparar("connect_error", new Error(codigo));
    }
    cair(motivo: string) {
      this.connected = false;
      this.active = motivo !== "io server disconnect";
      this.disparar("disconnect", motivo);
    }
  }
  const criados: SocketFalso[] = [];
  return {
    criados,
    io: vi.fn((url: string, opcoes: Record<string, unknown>) => {
      const s = new SocketFalso(url, opcoes);
      criados.push(s);
      return s;
    }),
  };
});
vi.mock("socket.io-client", () => ({ io: falso.io }));

const conexao = () => falso.criados.at(-1) as (typeof falso.criados)[number];
const tentativas = () => conexao().connect.mock.calls.length;
const estado = () => estadoCliente.get().conexao;
type Renovacao = "ok" | "sem rede" | "recusada";
let renovacao: Renovacao;

/** Lets pending promises settle, then moves the clock. */
const avancar = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(async () => {
  vi.useFakeTimers();
  instalarRest();
  renovacao = "ok";
  let n = 0;
  rest.responder = (p) => {
    if (caminho(p) !== "/v1/auth/refresh") return { status: 404 };
    if (renovacao === "sem rede") return Promise.reject(new Error("caiu"));
    if (renovacao === "recusada") return { status: 401, body: { error: { code: "UNAUTHENTICATED", message: "x" } } };
    n += 1;
    return { status: 200, body: autenticacao(`novo${n}`) };
  };
  await entrar("t1");
  falso.criados.length = 0;
  aoCriarConexao(null);
  aoRecusarSessao(null);
});

afterEach(() => {
  fecharTempoReal();
  vi.useRealTimers();
});

describe("the connection", () => {
  it("is created once with the realtime settings, and connected by the client itself", () => {
    const gancho = vi.fn();
    aoCriarConexao(gancho);
    conectarTempoReal();
    conectarTempoReal();
    expect(falso.criados).toHaveLength(1);
    expect(conexao().url).toBe(ORIGEM);
    expect(conexao().opcoes).toMatchObject({
      path: "/socket.io/",
      transports: ["websocket"],
      autoConnect: false,
      reconnection: true,
      reconnectionAttempts: Number.POSITIVE_INFINITY,
      reconnectionDelay: 1000,
      reconnectionDelayMax: 15_000,
      randomizationFactor: 0.5,
      timeout: 15_000,
      auth: expect.any(Function),
    });
    expect(gancho).toHaveBeenCalledExactlyOnceWith(conexao());
    expect(tentativas()).toBe(1);
    expect(estado()).toBe("conectando");
  });

  it.each<[string, number, Renovacao | null, string]>([
    ["a token far from expiry", 3_600_000, null, "t1"],
    ["a token about to expire, renewed first", 30_000, "ok", "novo1"],
    ["a token about to expire whose renewal has no network", 30_000, "sem rede", "t1"],
    ["a token about to expire whose renewal is refused", 30_000, "recusada", "t1"],
  ])("authenticates each attempt afresh: %s", async (_nome, expiraEmMs, comoRenova, esperado) => {
    await entrar("t1", expiraEmMs);
    if (comoRenova) renovacao = comoRenova;
    conectarTempoReal();
    const auth = conexao().opcoes.auth as (cb: (d: unknown) => void) => void;
    const respondido = new Promise((r) => auth(r));
    await avancar(0);
    await expect(respondido).resolves.toEqual({ token: esperado });
  });

  it("authenticates with the empty text when there is no session", async () => {
    conectarTempoReal();
    await apagarSessao();
    const auth = conexao().opcoes.auth as (cb: (d: unknown) => void) => void;
    await expect(new Promise((r) => auth(r))).resolves.toEqual({ token: "" });
  });

  it("closes with its handlers removed, and the next connect makes a new connection", () => {
    const gancho = vi.fn();
    aoCriarConexao(gancho);
    conectarTempoReal();
    const primeira = conexao();
    primeira.cair("io server disconnect");
    fecharTempoReal();
    expect(primeira.ouvintes.size).toBe(0);
    expect(primeira.io.ouvintes.size).toBe(0);
    expect(primeira.disconnect).toHaveBeenCalled();
    expect(estado()).toBe("desconectado");
    vi.advanceTimersByTime(60_000);
    expect(primeira.connect).toHaveBeenCalledTimes(1);
    conectarTempoReal();
    expect(conexao()).not.toBe(primeira);
    expect(gancho).toHaveBeenCalledTimes(2);
  });

  it("calls every on-connect listener even when one fails, and a removed one no more", () => {
    const primeiro = vi.fn(() => {
      throw new Error("falhou");
    });
    const segundo = vi.fn();
    const tirar = aoConectar(primeiro);
    const tirarSegundo = aoConectar(segundo);
    conectarTempoReal();
    conexao().aceitar();
    expect(estado()).toBe("conectado");
    expect(segundo).toHaveBeenCalledTimes(1);
    tirar();
    conexao().cair("transport close");
    conexao().aceitar();
    expect(primeiro).toHaveBeenCalledTimes(1);
    expect(segundo).toHaveBeenCalledTimes(2);
    tirarSegundo();
  });

  it("reconnects at once on focus or network back only while down", () => {
    conectarTempoReal();
    conexao().aceitar();
    religarTempoReal();
    expect(tentativas()).toBe(1);
    conexao().cair("transport close");
    expect(estado()).toBe("conectando");
    religarTempoReal();
    expect(tentativas()).toBe(2);
  });

  it("connects an existing connection that is down again, shown as connecting, and leaves a live one alone", () => {
    conectarTempoReal();
    conexao().cair("io server disconnect");
    expect(estado()).toBe("desconectado");
    conectarTempoReal();
    expect(tentativas()).toBe(2);
    expect(estado()).toBe("conectando");
    conectarTempoReal();
    expect(tentativas()).toBe(2);
    expect(falso.criados).toHaveLength(1);
  });

  it("shows an automatic attempt as connecting", () => {
    conectarTempoReal();
    conexao().cair("transport close");
    estadoCliente.set({ conexao: "desconectado" });
    conexao().io.disparar("reconnect_attempt", 1);
    expect(estado()).toBe("conectando");
  });
});

describe("reconnection after a refused handshake", () => {
  it("renews and retries after 200 ms three times, then every 10 s; a connection resets the count", async () => {
    conectarTempoReal();
    for (const atraso of [200, 200, 200, 10_000, 10_000]) {
      const antes = tentativas();
      conexao().recusar("TOKEN_EXPIRED");
      expect(estado()).toBe("conectando");
      await avancar(atraso - 1);
      expect(tentativas()).toBe(antes);
      await avancar(1);
      expect(tentativas()).toBe(antes + 1);
    }
    conexao().aceitar();
    conexao().recusar("UNAUTHENTICATED");
    await avancar(200);
    expect(tentativas()).toBe(7);
  });

  it("retries every 5 s while the renewal has no network", async () => {
    renovacao = "sem rede";
    conectarTempoReal();
    conexao().recusar("TOKEN_EXPIRED");
    await avancar(4999);
    expect(tentativas()).toBe(1);
    await avancar(1);
    expect(tentativas()).toBe(2);
  });

  it("schedules nothing when the server refuses the renewal", async () => {
    renovacao = "recusada";
    conectarTempoReal();
    conexao().recusar("TOKEN_EXPIRED");
    await avancar(60_000);
    expect(tentativas()).toBe(1);
  });

  it("hands a revoked session to the hook and does nothing else", async () => {
    const revogada = vi.fn();
    aoRecusarSessao(revogada);
    conectarTempoReal();
    conexao().recusar("SESSION_REVOKED");
    await avancar(60_000);
    expect(revogada).toHaveBeenCalledTimes(1);
    expect(tentativas()).toBe(1);
    expect(rest.pedidos).toHaveLength(0);
  });

  it.each([
    [false, "desconectado", 2],
    [true, "conectando", 1],
  ])(
    "after another refusal (library retrying: %s) is %s and retries at 3 s only when the library will not",
    async (tenta, situacao, depois) => {
      conectarTempoReal();
      conexao().recusar("xhr poll error", tenta);
      expect(estado()).toBe(situacao);
      await avancar(2999);
      expect(tentativas()).toBe(1);
      await avancar(1);
      expect(tentativas()).toBe(depois);
    },
  );
});

describe("reconnection after a lost connection", () => {
  it("reconnects 1.5 s after the server ended it, while a session exists", async () => {
    conectarTempoReal();
    conexao().aceitar();
    conexao().cair("io server disconnect");
    expect(estado()).toBe("desconectado");
    await avancar(1499);
    expect(tentativas()).toBe(1);
    await avancar(1);
    expect(tentativas()).toBe(2);
    expect(estado()).toBe("conectando");
  });

  it("does not reconnect after the server ended it once the session is gone", async () => {
    conectarTempoReal();
    conexao().aceitar();
    conexao().cair("io server disconnect");
    await apagarSessao();
    await avancar(60_000);
    expect(tentativas()).toBe(1);
  });

  it("leaves a lost transport to the library's own back-off", async () => {
    conectarTempoReal();
    conexao().aceitar();
    conexao().cair("transport close");
    expect(estado()).toBe("conectando");
    await avancar(60_000);
    expect(tentativas()).toBe(1);
  });

  it("keeps one reconnect timer: a new schedule replaces the pending one", async () => {
    conectarTempoReal();
    conexao().cair("io server disconnect");
    await avancar(1000);
    conexao().recusar("boom");
    await avancar(2999);
    expect(tentativas()).toBe(1);
    await avancar(1);
    expect(tentativas()).toBe(2);
    await avancar(60_000);
    expect(tentativas()).toBe(2);
  });

  it("skips a scheduled reconnect when the connection came back by then", async () => {
    conectarTempoReal();
    conexao().cair("io server disconnect");
    conexao().aceitar();
    await avancar(60_000);
    expect(tentativas()).toBe(1);
  });
});
