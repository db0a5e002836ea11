import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PedidoHttp } from "../../../src/core/conexao/api";

// An in-memory host that answers the commands as the real one does: a vault of named texts, one open store at a
// time with its sync-state keys, fresh 43-character history keys. Every call is written to `passos`.
const host = vi.hoisted(() => {
  const passos: string[] = [];
  const h = {
    passos,
    cofre: new Map<string, string>(),
    estados: new Map<string, Map<string, string | null>>(),
    aberto: null as string | null,
    selo: -1,
    chaves: 0,
    falhas: new Set<string>(),
  };
  const comando =
    <A extends unknown[], R>(nome: string, fazer: (...args: A) => R) =>
    async (...args: A): Promise<R> => {
      passos.push(args.length > 0 ? `${nome} ${args[0]}` : nome);
      if (h.falhas.has(nome) || h.falhas.has(`${nome} ${args[0]}`)) throw `falha de ${nome}`;
      return fazer(...args);
    };
  const loja = () => {
    if (h.aberto === null) throw "Banco local ainda não foi aberto";
    return h.estados.get(h.aberto) as Map<string, string | null>;
  };
  const conta = (usuario: string) => {
    if (!/^[A-Za-z0-9-]+$/.test(usuario)) throw "Conta inválida";
  };
  const comandos = {
    aparelho: comando("aparelho", () => ({ deviceId: "aparelho-1", deviceName: "Notebook da Ana", sistema: "Linux" })),
    cofreLer: comando("cofre_ler", (nome: string) => h.cofre.get(nome) ?? null),
    cofreGravar: comando("cofre_gravar", (nome: string, valor: string) => {
      h.cofre.set(nome, valor);
      return null;
    }),
    cofreApagar: comando("cofre_apagar", (nome: string) => {
      h.cofre.delete(nome);
      return null;
    }),
    bancoAbrir: comando("banco_abrir", (usuario: string) => {
      conta(usuario);
      h.aberto = usuario;
      if (!h.estados.has(usuario)) h.estados.set(usuario, new Map());
      return null;
    }),
    bancoApagar: comando("banco_apagar", (usuario: string) => {
      h.aberto = null;
      conta(usuario);
      h.estados.delete(usuario);
      return null;
    }),
    estadoLer: comando("estado_ler", (chave: string) => loja().get(chave) ?? null),
    estadoGravar: comando("estado_gravar", (chave: string, valor: string | null) => {
      loja().set(chave, valor);
      return null;
    }),
    midiaFaxina: comando("midia_faxina", () => 0),
    novaChaveHistorico: comando("nova_chave_historico", () => `chave-${++h.chaves}`.padEnd(43, "x")),
    selo: comando("selo", (total: number) => {
      h.selo = total;
      return null;
    }),
  };
  return { h, comandos };
});
vi.mock("../../../src/host/comandos", () => host.comandos);

const servicos = vi.hoisted(() => ({ abrirEndereco: vi.fn(async (_endereco: string) => null) }));
vi.mock("../../../src/host/servicos", () => servicos);

// The realtime connection, sync, receipts and badge are other modules; here they only record that they were called.
const nucleo = vi.hoisted(() => {
  const passo =
    <A extends unknown[]>(nome: string, resultado?: (...args: A) => unknown) =>
    (...args: A) => {
      host.h.passos.push(nome);
      return resultado?.(...args);
    };
  const ouvintes = new Set<() => void>();
  return {
    ouvintes,
    ganchos: { recusa: null as (() => void) | null, conexao: null as ((c: unknown) => void) | null },
    tempoReal: {
      conectarTempoReal: vi.fn(passo("conectarTempoReal")),
      fecharTempoReal: vi.fn(passo("fecharTempoReal")),
      aoConectar: vi.fn((ouvinte: () => void) => {
        ouvintes.add(ouvinte);
        return () => {
          host.h.passos.push("tirarAoConectar");
          ouvintes.delete(ouvinte);
        };
      }),
      aoCriarConexao: vi.fn(),
      aoRecusarSessao: vi.fn(),
      pedirTempoReal: vi.fn(passo("pedirTempoReal", () => Promise.reject(new Error("sem resposta")))),
    },
    eventos: { registrarEventos: vi.fn() },
    sincronizacao: {
      sincronizar: vi.fn(passo("sincronizar", async () => {})),
      pararSincronizacao: vi.fn(passo("pararSincronizacao")),
    },
    recibos: {
      esquecerRecibos: vi.fn(passo("esquecerRecibos")),
      enviarRecibosPendentes: vi.fn(passo("enviarRecibosPendentes")),
    },
    notificacoes: {
      atualizarSelo: vi.fn(passo("atualizarSelo", async () => {})),
      zerarSelo: vi.fn(passo("zerarSelo", async () => {})),
    },
    saida: {
      esvaziarCaixaDeSaida: vi.fn(passo("esvaziarCaixaDeSaida", async () => {})),
      pararCaixaDeSaida: vi.fn(passo("pararCaixaDeSaida")),
    },
    presenca: { assinarPresenca: vi.fn(passo("assinarPresenca", async () => {})) },
    digitando: { esquecerDigitacao: vi.fn(passo("esquecerDigitacao")) },
  };
});
vi.mock("../../../src/core/conexao/tempoReal", () => nucleo.tempoReal);
vi.mock("../../../src/core/conta/eventos", () => nucleo.eventos);
vi.mock("../../../src/core/leitura/sincronizacao", () => nucleo.sincronizacao);
vi.mock("../../../src/core/leitura/recibos", () => nucleo.recibos);
vi.mock("../../../src/core/alertas/notificacoes", () => nucleo.notificacoes);
vi.mock("../../../src/core/envio/caixaDeSaida", () => nucleo.saida);
vi.mock("../../../src/core/envio/presenca", () => nucleo.presenca);
vi.mock("../../../src/core/envio/digitando", () => nucleo.digitando);
vi.mock("../../../src/core/midia/recebidas", () => ({ varrerMidia: vi.fn(() => host.h.passos.push("varrerMidia")) }));
// The wait for the phone runs for minutes; here it only records that it started.
vi.mock("../../../src/core/conta/historico", async (original) => ({
  ...(await original<typeof import("../../../src/core/conta/historico")>()),
  esperarHistorico: vi.fn(async (userId: string) => host.h.passos.push(`esperarHistorico ${userId}`)),
}));

type Pareamento = typeof import("../../../src/core/conta/pareamento");
type Estado = typeof import("../../../src/core/comum/estado");
type Sessao = typeof import("../../../src/core/conexao/sessao");

interface Resposta {
  status: number;
  body?: object;
}

const ORIGEM = "https://chat.exemplo.com.br";
const ANA = { id: "u1", name: "Ana Souza", username: "ana", avatarUrl: null, phone: "+5511999990000" };

let p: Pareamento;
let estado: Estado;
let sessao: Sessao;
let pedidos: PedidoHttp[];
let responder: (pedido: PedidoHttp) => Resposta | Promise<Resposta>;

const caminho = (pedido: PedidoHttp) => pedido.url.slice(ORIGEM.length);
const corpo = (pedido: PedidoHttp | undefined) => JSON.parse(pedido?.body ?? "null");
const semRede = () => Promise.reject(new Error("Falha de conexão"));

function autenticacao(usuario: { id: string; [campo: string]: unknown } = ANA, sessionId = "s1") {
  return {
    user: usuario,
    sessionId,
    accessToken: `acesso-${sessionId}`,
    accessTokenExpiresAt: new Date(Date.now() + 3_600_000).toISOString(),
    refreshToken: `renova-${sessionId}`,
  };
}

function sessaoGuardada(userId = "u1") {
  host.h.cofre.set("sessao", JSON.stringify({ ...autenticacao({ id: userId }), userId, user: undefined }));
}

function usuarioGuardado(userId: string, texto: string) {
  host.h.estados.set(userId, new Map([["eu", texto]]));
}

/** Lets every promise chain started without waiting run to its end. */
const esvaziar = () => new Promise((pronto) => setTimeout(pronto, 0));

beforeEach(async () => {
  vi.resetModules();
  vi.clearAllMocks();
  nucleo.ouvintes.clear();
  Object.assign(host.h, { aberto: null, selo: -1, chaves: 0 });
  host.h.passos.length = 0;
  host.h.cofre.clear();
  host.h.estados.clear();
  host.h.falhas.clear();
  p = await import("../../../src/core/conta/pareamento");
  estado = await import("../../../src/core/comum/estado");
  sessao = await import("../../../src/core/conexao/sessao");
  const api = await import("../../../src/core/conexao/api");
  estado.pararVarreduraDeDigitando();
  pedidos = [];
  responder = (pedido) => (caminho(pedido) === "/v1/me" ? { status: 200, body: ANA } : { status: 200, body: {} });
  api.definirOrigem(ORIGEM);
  api.definirTransporte(async (pedido) => {
    pedidos.push(pedido);
    host.h.passos.push(`${pedido.method} ${caminho(pedido)}`);
    const r = await responder(pedido);
    return { status: r.status, headers: {}, body: r.body === undefined ? "" : JSON.stringify(r.body) };
  });
});

describe("device description", () => {
  it("is asked of the host once, hands the device id to renewals, and is asked again after a failure", async () => {
    host.h.falhas.add("aparelho");
    await expect(p.descricaoDoAparelho()).rejects.toBe("falha de aparelho");
    host.h.falhas.clear();
    const descricao = await p.descricaoDoAparelho();
    await p.descricaoDoAparelho();
    expect(descricao).toEqual({ deviceId: "aparelho-1", deviceName: "Notebook da Ana", platform: "desktop" });
    expect(host.h.passos.filter((s) => s === "aparelho")).toHaveLength(2);

    await sessao.gravarSessao({ ...autenticacao(), accessTokenExpiresAt: new Date().toISOString() });
    responder = () => ({ status: 200, body: autenticacao(ANA, "s1") });
    await sessao.renovarSessao();
    expect(corpo(pedidos[0])).toMatchObject({ deviceId: "aparelho-1" });
  });
});

describe("pairing requests", () => {
  it("sends the device, and once more as platform web when the server refuses the desktop one", async () => {
    const recusa = { status: 400, body: { error: { code: "VALIDATION_ERROR", message: "Plataforma não aceita" } } };
    const codigo = { qr: "dovuro://vincular?p=1", pairingId: "par1", secret: "s", expiresAt: "", expiresIn: 120 };
    responder = (pedido) => (corpo(pedido).device.platform === "desktop" ? recusa : { status: 200, body: codigo });
    expect(await p.iniciarPareamento()).toEqual(codigo);
    expect(pedidos.map((r) => corpo(r).device)).toEqual([
      { deviceId: "aparelho-1", deviceName: "Notebook da Ana", platform: "desktop" },
      { deviceId: "aparelho-1", deviceName: "Notebook da Ana", platform: "web" },
    ]);
    expect(pedidos.every((r) => r.headers.Authorization === undefined)).toBe(true);

    pedidos = [];
    responder = () => recusa;
    await expect(p.iniciarPareamento()).rejects.toMatchObject({ code: "VALIDATION_ERROR" });
    expect(pedidos).toHaveLength(2);
  });

  it.each<[string, () => Resposta | Promise<Resposta>, string]>([
    ["an approval", () => ({ status: 200, body: { status: "APPROVED", auth: autenticacao() } }), "aprovado"],
    ["an approval without a session", () => ({ status: 200, body: { status: "APPROVED" } }), "esperando"],
    ["an expiry", () => ({ status: 200, body: { status: "EXPIRED" } }), "expirado"],
    ["a waiting status", () => ({ status: 200, body: { status: "WAITING" } }), "esperando"],
    ["a pairing the server no longer has", () => ({ status: 404 }), "sumiu"],
    ["a server failure", () => ({ status: 500 }), "esperando"],
    ["no network", semRede, "esperando"],
  ])("reads %s from a poll", async (_caso, resposta, tipo) => {
    responder = resposta;
    const situacao = await p.consultarPareamento({
      qr: "q",
      pairingId: "par1",
      secret: "segredo",
      expiresAt: "",
      expiresIn: 120,
    });
    expect(situacao.tipo).toBe(tipo);
    expect(caminho(pedidos[0] as PedidoHttp)).toBe("/v1/auth/qr/poll");
    expect(corpo(pedidos[0])).toEqual({ pairingId: "par1", secret: "segredo", privacyPolicyVersion: "2026-10-04.2" });
    expect(pedidos[0]?.timeoutMs).toBe(10_000);
  });
});

describe("approval", () => {
  const codigo = (qr: string) => ({ qr, pairingId: "par", secret: "s", expiresAt: "", expiresIn: 120 });

  it("stores the session, the approved code's key and the user, then opens the account", async () => {
    const primeiro = await p.textoDoQr(codigo("dovuro://vincular?p=1&c=a"));
    const segundo = await p.textoDoQr(codigo("dovuro://vincular?p=2&c=b"));
    const chave = segundo.split("&k=")[1] as string;
    expect(primeiro).toMatch(/^dovuro:\/\/vincular\?p=1&c=a&k=chave-1x+$/);
    expect(chave).toHaveLength(43);
    expect(primeiro.endsWith(chave)).toBe(false);
    host.h.passos.length = 0;

    await p.entrarComAprovacao(autenticacao());

    expect(host.h.passos.slice(0, 5)).toEqual([
      "cofre_gravar sessao",
      "cofre_gravar historico.u1",
      "banco_abrir u1",
      "estado_gravar eu",
      "banco_abrir u1",
    ]);
    expect(host.h.cofre.get("historico.u1")).toBe(chave);
    expect(JSON.parse(host.h.cofre.get("sessao") as string)).toMatchObject({ userId: "u1", sessionId: "s1" });
    expect(JSON.parse(host.h.estados.get("u1")?.get("eu") as string)).toEqual(ANA);
    expect(estado.estadoCliente.get()).toMatchObject({ fase: "pronto", eu: ANA, avisoSaida: null });
  });

  it("stores no key when no code was shown since the last approval", async () => {
    await p.textoDoQr(codigo("q"));
    await p.entrarComAprovacao(autenticacao());
    await p.desconectar(null, false);
    await p.entrarComAprovacao(autenticacao({ id: "u2" }, "s2"));
    expect(host.h.cofre.has("historico.u2")).toBe(false);
  });

  it("fails when the session cannot be stored, before anything is opened", async () => {
    await p.textoDoQr(codigo("q"));
    host.h.falhas.add("cofre_gravar");
    await expect(p.entrarComAprovacao(autenticacao())).rejects.toBe("falha de cofre_gravar");
    expect(host.h.passos).not.toContain("banco_abrir u1");
    expect(estado.estadoCliente.get().fase).toBe("iniciando");
  });

  it("opens the account and waits for the phone even when the history key cannot be stored", async () => {
    await p.textoDoQr(codigo("q"));
    host.h.falhas.add("cofre_gravar historico.u1");
    await p.entrarComAprovacao(autenticacao());
    expect(estado.estadoCliente.get().fase).toBe("pronto");
    expect(host.h.passos).toContain("esperarHistorico u1");
    expect(host.h.cofre.has("historico.u1")).toBe(false);
  });
});

describe("start-up", () => {
  it.each<[string, () => void, () => Resposta | Promise<Resposta>, string, object | null]>([
    ["no stored session", () => {}, () => ({ status: 200, body: ANA }), "login", null],
    [
      "a cached user and no network",
      () => {
        sessaoGuardada();
        usuarioGuardado("u1", JSON.stringify({ ...ANA, name: "Ana guardada" }));
      },
      semRede,
      "pronto",
      { ...ANA, name: "Ana guardada" },
    ],
    [
      "a cached user of another account",
      () => {
        sessaoGuardada();
        usuarioGuardado("u1", JSON.stringify({ id: "u9", name: "Outra" }));
      },
      () => ({ status: 200, body: ANA }),
      "pronto",
      ANA,
    ],
    [
      "a cached user that is not JSON",
      () => {
        sessaoGuardada();
        usuarioGuardado("u1", "{quebrado");
      },
      () => ({ status: 200, body: ANA }),
      "pronto",
      ANA,
    ],
    ["no cached user and no network", sessaoGuardada, semRede, "login", null],
    ["no cached user and a failing server", sessaoGuardada, () => ({ status: 503 }), "login", null],
  ])("with %s", async (_caso, preparar, responderEu, fase, eu) => {
    preparar();
    responder = responderEu;
    const antes = host.h.cofre.get("sessao");
    await p.iniciarCliente();
    expect(estado.estadoCliente.get()).toMatchObject({ fase, eu });
    // The stored session is never touched by a start that cannot open the account.
    expect(host.h.cofre.get("sessao")).toBe(antes);
    expect(host.h.passos[0]).toBe("aparelho");
  });

  it("fetches the user again after opening and keeps the fresh record", async () => {
    sessaoGuardada();
    usuarioGuardado("u1", JSON.stringify(ANA));
    const novo = { ...ANA, name: "Ana S." };
    responder = () => ({ status: 200, body: novo });
    await p.iniciarCliente();
    expect(estado.estadoCliente.get().eu).toEqual(ANA);
    await esvaziar();
    expect(estado.estadoCliente.get().eu).toEqual(novo);
    expect(JSON.parse(host.h.estados.get("u1")?.get("eu") as string)).toEqual(novo);
  });

  it("drops a fresh user record that arrives after a sign-out", async () => {
    sessaoGuardada();
    usuarioGuardado("u1", JSON.stringify(ANA));
    let entregar: (r: Resposta) => void = () => {};
    responder = (pedido) =>
      caminho(pedido) === "/v1/me" ? new Promise<Resposta>((pronto) => (entregar = pronto)) : { status: 200 };
    await p.iniciarCliente();
    await p.desconectar(null, false);
    entregar({ status: 200, body: ANA });
    await esvaziar();
    expect(estado.estadoCliente.get()).toMatchObject({ fase: "login", eu: null });
  });

  it("fails when the store does not open", async () => {
    sessaoGuardada("u/1");
    await expect(p.iniciarCliente()).rejects.toBe("Conta inválida");
  });

  it.each([
    ["SESSION_REVOKED", "Este computador foi desconectado pelo celular."],
    ["REFRESH_FAILED", "Sua sessão terminou. Entre de novo."],
  ] as const)("signs out without telling the server when the session ends with %s", async (motivo, aviso) => {
    sessaoGuardada();
    usuarioGuardado("u1", JSON.stringify(ANA));
    await p.iniciarCliente();
    pedidos = [];
    sessao.sessaoTerminou(motivo);
    await esvaziar();
    expect(estado.estadoCliente.get()).toMatchObject({ fase: "login", avisoSaida: aviso });
    expect(pedidos.filter((r) => caminho(r) === "/v1/auth/logout")).toEqual([]);
  });
});

describe("opening an account", () => {
  it("opens the store, cleans media, shows the frame, then connects, syncs and updates the badge", async () => {
    estado.estadoCliente.set({ avisoSaida: "velho" });
    await p.abrirConta(ANA);
    await esvaziar();
    expect(host.h.passos).toEqual([
      "banco_abrir u1",
      "midia_faxina",
      "conectarTempoReal",
      "sincronizar",
      "atualizarSelo",
      // The waiting history transfers: without a stored key the server is not asked.
      "cofre_ler historico.u1",
      // The media sweep, once the sync run has finished.
      "varrerMidia",
    ]);
    expect(estado.estadoCliente.get()).toMatchObject({ fase: "pronto", eu: ANA, avisoSaida: null });
  });

  it("syncs, sends pending receipts and announces the open conversation on every connection", async () => {
    await p.abrirConta(ANA);
    await p.abrirConta(ANA);
    expect(nucleo.ouvintes.size).toBe(1);
    host.h.passos.length = 0;
    let sincronizado = () => {};
    nucleo.sincronizacao.sincronizar.mockImplementationOnce(() => {
      host.h.passos.push("sincronizar");
      return new Promise<void>((r) => (sincronizado = r));
    });
    for (const ouvinte of nucleo.ouvintes) ouvinte();
    await esvaziar();
    expect(host.h.passos).toEqual(["sincronizar", "enviarRecibosPendentes"]);
    // The outbox and the presence subscription wait for the store to catch up.
    sincronizado();
    await esvaziar();
    expect(host.h.passos).toEqual(["sincronizar", "enviarRecibosPendentes", "esvaziarCaixaDeSaida", "assinarPresenca"]);

    estado.estadoCliente.set({ aberta: "c1" });
    for (const ouvinte of nucleo.ouvintes) ouvinte();
    await esvaziar();
    expect(nucleo.tempoReal.pedirTempoReal).toHaveBeenCalledWith("conversation:open", { conversationId: "c1" });
  });

  it("binds the events of each new connection with a sign-out that does not tell the server", async () => {
    await sessao.gravarSessao(autenticacao());
    await p.abrirConta(ANA);
    const gancho = nucleo.tempoReal.aoCriarConexao.mock.calls[0]?.[0] as (c: unknown) => void;
    const conexao = { id: "socket-1" };
    gancho(conexao);
    expect(nucleo.eventos.registrarEventos).toHaveBeenCalledWith(conexao, expect.any(Function));
    const sair = nucleo.eventos.registrarEventos.mock.calls[0]?.[1] as (aviso: string) => void;
    sair("Este computador foi desconectado pelo celular. Leia o QR Code de novo para entrar.");
    await esvaziar();
    expect(estado.estadoCliente.get()).toMatchObject({
      fase: "login",
      avisoSaida: "Este computador foi desconectado pelo celular. Leia o QR Code de novo para entrar.",
    });
    expect(pedidos.map(caminho)).not.toContain("/v1/auth/logout");
  });

  it("signs out with its notice when the connection's handshake is refused", async () => {
    await sessao.gravarSessao(autenticacao());
    await p.abrirConta(ANA);
    const recusada = nucleo.tempoReal.aoRecusarSessao.mock.calls[0]?.[0] as () => void;
    recusada();
    await esvaziar();
    expect(estado.estadoCliente.get().avisoSaida).toBe(
      "Sua sessão neste computador terminou. Leia o QR Code de novo para entrar.",
    );
    expect(pedidos.map(caminho)).not.toContain("/v1/auth/logout");
  });
});

describe("sign-out", () => {
  async function contaAberta() {
    await p.textoDoQr({ qr: "q", pairingId: "par", secret: "s", expiresAt: "", expiresIn: 120 });
    await p.entrarComAprovacao(autenticacao());
    estado.estadoCliente.set({ aberta: "c1", historico: "pronto" });
    estado.comecouADigitar("c1", "u2", "Bia");
    estado.gravarPresenca([{ userId: "u2", online: true }]);
    await esvaziar();
    host.h.passos.length = 0;
  }

  it("tells the server, stops its connection, deletes its data and returns to sign-in", async () => {
    await contaAberta();
    await p.desconectar(null, true);
    expect(host.h.passos).toEqual([
      "POST /v1/auth/logout",
      "tirarAoConectar",
      "fecharTempoReal",
      "banco_apagar u1",
      "cofre_apagar historico.u1",
      "cofre_apagar sessao",
      "zerarSelo",
    ]);
    expect(pedidos.find((r) => caminho(r) === "/v1/auth/logout")?.timeoutMs).toBe(6000);
    expect(nucleo.ouvintes.size).toBe(0);
    expect([...host.h.cofre.keys()]).toEqual([]);
    expect(host.h.estados.has("u1")).toBe(false);
    expect(sessao.sessaoAtual()).toBeNull();
    expect(estado.estadoCliente.get()).toMatchObject({
      fase: "login",
      eu: null,
      aberta: null,
      avisoSaida: null,
      historico: "nada",
      presenca: {},
      digitando: {},
    });
  });

  it("goes on through a failing logout, store deletion and vault deletion", async () => {
    await contaAberta();
    responder = () => ({ status: 500 });
    host.h.falhas.add("banco_apagar").add("cofre_apagar");
    await p.desconectar("Sua sessão terminou. Entre de novo.", true);
    expect(host.h.passos).toContain("zerarSelo");
    expect(sessao.sessaoAtual()).toBeNull();
    expect(estado.estadoCliente.get()).toMatchObject({
      fase: "login",
      avisoSaida: "Sua sessão terminou. Entre de novo.",
    });
  });

  it("tells the server nothing without a session, and deletes no account data", async () => {
    await p.desconectar(null, true);
    expect(pedidos).toEqual([]);
    expect(host.h.passos).not.toContain("banco_apagar u1");
    expect(estado.estadoCliente.get().fase).toBe("login");
  });

  it("lets a sign-out asked for while one runs join it", async () => {
    await contaAberta();
    let responderSaida: (r: Resposta) => void = () => {};
    responder = () => new Promise<Resposta>((pronto) => (responderSaida = pronto));
    const pelaPessoa = p.desconectar(null, true);
    const peloServidor = p.desconectar("Sua sessão terminou. Entre de novo.", false);
    await esvaziar();
    responderSaida({ status: 204 });
    await Promise.all([pelaPessoa, peloServidor]);
    expect(host.h.passos.filter((s) => s === "banco_apagar u1")).toHaveLength(1);
    expect(estado.estadoCliente.get().avisoSaida).toBeNull();
  });
});

describe("privacy policy", () => {
  it("opens the server's privacy page, and says so in a toast when the opener fails", async () => {
    const avisos = await import("../../../src/core/alertas/avisos");
    await p.abrirPrivacidade();
    expect(servicos.abrirEndereco).toHaveBeenCalledWith(`${ORIGEM}/privacidade`);
    servicos.abrirEndereco.mockRejectedValueOnce("Endereço não permitido");
    await p.abrirPrivacidade();
    expect(avisos.avisos.get().lista.at(-1)).toMatchObject({ tom: "erro", texto: "Não deu certo. Tente de novo." });
  });
});
