import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ApiError,
  api,
  definirOrigem,
  definirTransporte,
  type PedidoHttp,
  rest,
  textoDoErro,
} from "../../../src/core/conexao/api";
import {
  aoTerminarSessao,
  apagarSessao,
  definirAparelho,
  gravarSessao,
  lerSessao,
  type RespostaDeAutenticacao,
  renovarSessao,
  sessaoAtual,
} from "../../../src/core/conexao/sessao";
import { FalhaDeTransporte } from "../../../src/host/http";

const cofre = vi.hoisted(() => ({
  cofreLer: vi.fn<(nome: string) => Promise<string | null>>(),
  cofreGravar: vi.fn<(nome: string, valor: string) => Promise<null>>(),
  cofreApagar: vi.fn<(nome: string) => Promise<null>>(),
}));
vi.mock("../../../src/host/comandos", () => cofre);

interface Resposta {
  status: number;
  body?: string | object;
}

const AGORA = Date.parse("2026-03-18T12:00:00Z");
const ORIGEM = "https://chat.exemplo.com.br";

let pedidos: PedidoHttp[];
let responder: (p: PedidoHttp) => Resposta | Promise<Resposta>;
const fim = vi.fn();

function autenticacao(token: string, expiraEmMs: number): RespostaDeAutenticacao {
  return {
    user: { id: "u1", name: "Ana" },
    sessionId: "s1",
    accessToken: token,
    accessTokenExpiresAt: new Date(Date.now() + expiraEmMs).toISOString(),
    refreshToken: `refresh-${token}`,
  };
}

const erro = (code: string, message = "texto do servidor") => ({ error: { code, message } });
const caminho = (p: PedidoHttp) => p.url.slice(ORIGEM.length);
const renovacoes = () => pedidos.filter((p) => caminho(p) === "/v1/auth/refresh");

async function falha(promessa: Promise<unknown>): Promise<ApiError> {
  const resultado = await promessa.then(
    () => null,
    (e: unknown) => e,
  );
  expect(resultado).toBeInstanceOf(ApiError);
  return resultado as ApiError;
}

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(AGORA);
  pedidos = [];
  responder = () => ({ status: 200, body: {} });
  definirTransporte(async (p) => {
    pedidos.push(p);
    const r = await responder(p);
    const body = r.body === undefined ? "" : typeof r.body === "string" ? r.body : JSON.stringify(r.body);
    return { status: r.status, headers: {}, body };
  });
  definirOrigem(`  ${ORIGEM}//  `);
  definirAparelho("aparelho-1");
  fim.mockReset();
  aoTerminarSessao(fim);
  cofre.cofreLer.mockReset().mockResolvedValue(null);
  cofre.cofreGravar.mockReset().mockResolvedValue(null);
  cofre.cofreApagar.mockReset().mockResolvedValue(null);
  await gravarSessao(autenticacao("t1", 3_600_000));
});

afterEach(() => {
  vi.useRealTimers();
});

describe("addresses", () => {
  it.each([
    ["sync without a cursor", () => api.sync(null), "/v1/sync?limit=500"],
    ["sync with a cursor", () => api.sync("a b&c"), "/v1/sync?cursor=a%20b%26c&limit=500"],
    ["a query whose values are all empty", () => rest.get("/v1/x", { a: null, b: "", c: undefined }), "/v1/x"],
    [
      "a page before a message",
      () => api.conversas.mensagens("c/1", { limit: 60, beforeId: 9 }),
      "/v1/conversations/c%2F1/messages?limit=60&beforeId=9",
    ],
    ["an emoji reaction", () => api.mensagens.tirarReacao("p1", "👍"), "/v1/messages/p1/reactions/%F0%9F%91%8D"],
    ["unreserved characters", () => api.usuario("a-_.!~*'()z"), "/v1/users/a-_.!~*'()z"],
    ["a broken surrogate", () => api.mensagens.reagir("p\uD83D", "x"), "/v1/messages/p%EF%BF%BD/reactions"],
    ["a delete scope", () => api.mensagens.apagar("p1", "everyone"), "/v1/messages/p1?scope=everyone"],
    [
      "a privacy field",
      () => api.privacidade.gravar("groupAdd", { mode: "NOBODY", allowUserIds: [], denyUserIds: [] }),
      "/v1/me/privacy/groupAdd",
    ],
  ])("%s", async (_caso, chamar, esperado) => {
    await chamar();
    expect(pedidos[0]?.url).toBe(`${ORIGEM}${esperado}`);
  });
});

describe("one request", () => {
  it("sends a body only where one belongs, with its content type and the token", async () => {
    await rest.get("/v1/me");
    await rest.post("/v1/history/request");
    await api.conversas.opcoes("c1", { slowModeSeconds: null });
    const [get, post, patch] = pedidos;
    expect(get).toMatchObject({ method: "GET", headers: { Accept: "application/json", Authorization: "Bearer t1" } });
    expect(get?.body).toBeUndefined();
    expect(get?.headers["Content-Type"]).toBeUndefined();
    expect(post).toMatchObject({ method: "POST", body: "{}", headers: { "Content-Type": "application/json" } });
    expect(patch).toMatchObject({ method: "PATCH", body: '{"slowModeSeconds":null}' });
    expect(Object.keys(get?.headers ?? {}).sort()).toEqual(["Accept", "Authorization"]);
  });

  it.each([
    ["qr start", () => api.qr.iniciar({ deviceId: "d", deviceName: "PC", platform: "desktop" }), 20_000],
    ["qr poll", () => api.qr.consultar("p1", "s1"), 10_000],
  ])("sends the %s without a token, even with no session", async (_caso, chamar, tempo) => {
    await apagarSessao();
    await chamar();
    expect(pedidos[0]?.headers.Authorization).toBeUndefined();
    expect(pedidos[0]?.timeoutMs).toBe(tempo);
  });

  it("answers a page of history with its texts well formed, whatever escapes the server wrote", async () => {
    responder = () => ({
      status: 200,
      body: '{"messages":[{"id":1,"conversationId":"c1","content":"oi \\ud800","senderName":"\\udc00Bia"}],"hasMore":false}',
    });
    const pagina = await api.conversas.mensagens("c1", { limit: 60 });
    expect(pagina).toEqual({
      messages: [{ id: 1, conversationId: "c1", content: "oi \uFFFD", senderName: "\uFFFDBia" }],
      hasMore: false,
    });
  });

  it("asks the poll with the privacy policy version", async () => {
    await api.qr.consultar("p1", "s1");
    expect(JSON.parse(pedidos[0]?.body ?? "")).toEqual({
      pairingId: "p1",
      secret: "s1",
      privacyPolicyVersion: "2026-10-04.2",
    });
  });

  it.each([
    ["sair", () => api.sair(), 6000],
    ["sync", () => api.sync(null), 30_000],
    ["midia.complete", () => api.midia.complete({ uploadId: "u" }), 60_000],
    ["eu", () => api.eu(), 20_000],
  ])("gives %s its time-out", async (_caso, chamar, tempo) => {
    await chamar();
    expect(pedidos[0]?.timeoutMs).toBe(tempo);
  });

  it.each([
    [{ status: 204 }, undefined],
    [{ status: 200, body: "" }, undefined],
    [{ status: 201, body: { id: 7 } }, { id: 7 }],
  ])("turns %j into %j", async (resposta, valor) => {
    responder = () => resposta;
    await expect(rest.get("/v1/x")).resolves.toEqual(valor);
  });

  it("fails with a parse error, not an ApiError, on a successful answer that is not JSON", async () => {
    responder = () => ({ status: 200, body: "<html>" });
    const e = await rest.get("/v1/x").catch((x: unknown) => x);
    expect(e).toBeInstanceOf(SyntaxError);
  });

  it.each([
    [404, undefined, "HTTP_ERROR", "Erro 404", {}],
    [500, "<html>oops</html>", "INTERNAL", "Erro 500", {}],
    [503, { error: { message: "sem código" } }, "INTERNAL", "Erro 503", {}],
    [401, undefined, "UNAUTHENTICATED", "Erro 401", {}],
    [429, { error: { code: "RATE_LIMITED", message: "" } }, "RATE_LIMITED", "Erro", {}],
    [
      400,
      { error: { code: "VALIDATION_ERROR", message: "campo", details: { reason: "SLOW_MODE", retryIn: 5 } } },
      "VALIDATION_ERROR",
      "campo",
      { reason: "SLOW_MODE", retryIn: 5 },
    ],
  ])("turns status %i with body %j into %s", async (status, body, code, message, details) => {
    responder = () => ({ status, body });
    const e = await falha(rest.get("/v1/x", undefined, { auth: false }));
    expect({ code: e.code, message: e.message, status: e.status, details: e.details, rede: e.rede }).toEqual({
      code,
      message,
      status,
      details,
      rede: false,
    });
  });

  it("tells a time-out from a network failure", async () => {
    responder = (p) =>
      new Promise((_, rejeitar) => p.signal.addEventListener("abort", () => rejeitar(new Error("aborted"))));
    const lenta = falha(api.qr.consultar("p", "s"));
    await vi.advanceTimersByTimeAsync(9999);
    expect(pedidos[0]?.signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const tempo = await lenta;
    expect([tempo.code, tempo.message, tempo.status, tempo.rede]).toEqual([
      "TIMEOUT",
      "Sem conexão com o servidor",
      0,
      true,
    ]);
    expect(pedidos[0]?.signal.aborted).toBe(true);

    responder = () => Promise.reject(new TypeError("connection refused"));
    const rede = await falha(rest.get("/v1/x"));
    expect([rede.code, rede.message, rede.status, rede.rede]).toEqual([
      "NETWORK",
      "Sem conexão com o servidor",
      0,
      true,
    ]);
  });

  it("reads the host's own time-out as TIMEOUT and its other failures as NETWORK", async () => {
    for (const [texto, code] of [
      ["Tempo esgotado", "TIMEOUT"],
      ["Falha de conexão: Couldn't connect to server", "NETWORK"],
    ]) {
      responder = () => Promise.reject(new FalhaDeTransporte(texto as string));
      const e = await falha(rest.get("/v1/x"));
      expect([e.code, e.message, e.status, e.rede]).toEqual([code, "Sem conexão com o servidor", 0, true]);
    }
  });

  it("times out even when the transport ignores the abort", async () => {
    responder = () => new Promise(() => {});
    const pendente = falha(rest.get("/v1/x"));
    await vi.advanceTimersByTimeAsync(20_000);
    expect((await pendente).code).toBe("TIMEOUT");
  });

  it("refuses an authenticated request without a session, sending nothing", async () => {
    await apagarSessao();
    const e = await falha(api.eu());
    expect([e.code, e.message, e.status]).toEqual(["UNAUTHENTICATED", "Sem sessão", 401]);
    expect(pedidos).toHaveLength(0);
    expect(fim).not.toHaveBeenCalled();
  });
});

describe("token renewal", () => {
  it("renews once for three requests issued together near expiry, and all use the new token", async () => {
    await gravarSessao(autenticacao("velho", 30_000));
    responder = async (p) => {
      if (caminho(p) === "/v1/auth/refresh") {
        await new Promise((r) => setTimeout(r, 50));
        return { status: 200, body: autenticacao("novo", 3_600_000) };
      }
      return { status: 200, body: { ok: true } };
    };
    const todas = Promise.all([api.eu(), api.pastas(), api.figurinhas()]);
    await vi.advanceTimersByTimeAsync(50);
    await todas;
    expect(renovacoes()).toHaveLength(1);
    const [renovacao] = renovacoes();
    expect(renovacao?.headers.Authorization).toBeUndefined();
    expect(JSON.parse(renovacao?.body ?? "")).toEqual({ refreshToken: "refresh-velho", deviceId: "aparelho-1" });
    const outros = pedidos.filter((p) => p !== renovacao);
    expect(outros.map((p) => p.headers.Authorization)).toEqual(["Bearer novo", "Bearer novo", "Bearer novo"]);
    expect(sessaoAtual()?.accessToken).toBe("novo");
    expect(JSON.parse(cofre.cofreGravar.mock.lastCall?.[1] ?? "")).toMatchObject({ accessToken: "novo" });
  });

  it.each([
    [60_000, 0],
    [59_999, 1],
  ])("with the token %i ms from expiry makes %i renewals", async (restante, vezes) => {
    await gravarSessao(autenticacao("velho", restante));
    responder = (p) =>
      caminho(p) === "/v1/auth/refresh" ? { status: 200, body: autenticacao("novo", 3_600_000) } : { status: 200 };
    await api.eu();
    expect(renovacoes()).toHaveLength(vezes);
  });

  it("refuses a renewal without a session, sending nothing and keeping the handler quiet", async () => {
    await apagarSessao();
    const e = await falha(renovarSessao());
    expect([e.code, e.message, e.status]).toEqual(["UNAUTHENTICATED", "Sem sessão", 401]);
    expect(pedidos).toHaveLength(0);
    expect(fim).not.toHaveBeenCalled();
  });

  it("does not renew a token with an expiry that does not read as a date", async () => {
    await gravarSessao({ ...autenticacao("t2", 0), accessTokenExpiresAt: "nunca" });
    await api.eu();
    expect(renovacoes()).toHaveLength(0);
    expect(pedidos[0]?.headers.Authorization).toBe("Bearer t2");
  });

  it("uses the old token when the renewal cannot reach the server", async () => {
    await gravarSessao(autenticacao("velho", 10_000));
    responder = (p) => (caminho(p) === "/v1/auth/refresh" ? Promise.reject(new Error("offline")) : { status: 200 });
    await api.eu();
    expect(pedidos.map((p) => p.headers.Authorization)).toEqual([undefined, "Bearer velho"]);
    expect(sessaoAtual()?.accessToken).toBe("velho");
  });

  it("renews and resends once on TOKEN_EXPIRED, and fails on a second 401", async () => {
    responder = (p) =>
      caminho(p) === "/v1/auth/refresh"
        ? { status: 200, body: autenticacao("t2", 3_600_000) }
        : { status: 401, body: erro("TOKEN_EXPIRED", "expirou") };
    const e = await falha(api.eu());
    expect([e.code, e.message, e.status]).toEqual(["TOKEN_EXPIRED", "expirou", 401]);
    expect(pedidos.map((p) => `${caminho(p)} ${p.headers.Authorization}`)).toEqual([
      "/v1/me Bearer t1",
      "/v1/auth/refresh undefined",
      "/v1/me Bearer t2",
    ]);
    expect(fim).not.toHaveBeenCalled();
  });

  it("answers the resent request when the renewal worked", async () => {
    responder = (p) => {
      if (caminho(p) === "/v1/auth/refresh") return { status: 200, body: autenticacao("t2", 3_600_000) };
      return p.headers.Authorization === "Bearer t2" ? { status: 200, body: { id: "u1" } } : { status: 401 };
    };
    await expect(api.eu()).resolves.toEqual({ id: "u1" });
    expect(renovacoes()).toHaveLength(1);
  });

  it.each([["FORBIDDEN"], ["SOMETHING"]])("fails a 401 with code %s without renewing", async (code) => {
    responder = () => ({ status: 401, body: erro(code) });
    expect((await falha(api.eu())).code).toBe(code);
    expect(renovacoes()).toHaveLength(0);
    expect(fim).not.toHaveBeenCalled();
  });

  it("ends the session on SESSION_REVOKED without a renewal", async () => {
    responder = () => ({ status: 401, body: erro("SESSION_REVOKED") });
    expect((await falha(api.eu())).code).toBe("SESSION_REVOKED");
    expect(fim).toHaveBeenCalledExactlyOnceWith("SESSION_REVOKED");
    expect(renovacoes()).toHaveLength(0);
  });

  it.each([
    [500, undefined, "INTERNAL", null],
    [429, erro("RATE_LIMITED"), "RATE_LIMITED", null],
    [401, erro("INVALID_REFRESH"), "INVALID_REFRESH", "REFRESH_FAILED"],
    [403, undefined, "HTTP_ERROR", "REFRESH_FAILED"],
    [401, erro("SESSION_REVOKED"), "SESSION_REVOKED", "SESSION_REVOKED"],
  ])("a renewal answered %i fails with %s and ends the session with %s", async (status, body, code, motivo) => {
    await gravarSessao(autenticacao("velho", 30_000));
    responder = () => ({ status, body });
    expect((await falha(api.eu())).code).toBe(code);
    expect(renovacoes()).toHaveLength(1);
    expect(pedidos).toHaveLength(1);
    if (motivo === null) expect(fim).not.toHaveBeenCalled();
    else expect(fim).toHaveBeenCalledExactlyOnceWith(motivo);
    expect(sessaoAtual()?.accessToken).toBe("velho");
  });

  it("starts a new renewal after the last one settled", async () => {
    await gravarSessao(autenticacao("velho", 30_000));
    responder = () => ({ status: 500 });
    await falha(api.eu());
    await falha(api.eu());
    expect(renovacoes()).toHaveLength(2);
  });

  it.each([
    ["the user signed out", () => apagarSessao(), null],
    ["a new pairing replaced the session", () => gravarSessao(autenticacao("outra", 3_600_000)), "outra"],
  ])("does not bring the old session back when %s during the renewal", async (_caso, mudar, token) => {
    await gravarSessao(autenticacao("velho", 30_000));
    let liberar = () => {};
    responder = (p) =>
      caminho(p) === "/v1/auth/refresh"
        ? new Promise((r) => {
            liberar = () => r({ status: 200, body: autenticacao("novo", 3_600_000) });
          })
        : { status: 200 };
    const pedido = falha(api.eu());
    await vi.advanceTimersByTimeAsync(0);
    await mudar();
    cofre.cofreGravar.mockClear();
    liberar();
    expect((await pedido).message).toBe("Sem sessão");
    expect(sessaoAtual()?.accessToken ?? null).toBe(token);
    expect(cofre.cofreGravar).not.toHaveBeenCalled();
  });
});

describe("session record", () => {
  it.each([
    ["a failing read", () => cofre.cofreLer.mockRejectedValue("Cofre trancado")],
    ["an absent entry", () => cofre.cofreLer.mockResolvedValue(null)],
    ["empty text", () => cofre.cofreLer.mockResolvedValue("")],
    ["text that is not JSON", () => cofre.cofreLer.mockResolvedValue("{oops")],
  ])("reads %s as no session", async (_caso, preparar) => {
    preparar();
    await expect(lerSessao()).resolves.toBeNull();
    expect(sessaoAtual()).toBeNull();
  });

  it("reads the stored record and makes it current", async () => {
    const guardada = {
      userId: "u9",
      sessionId: "s9",
      accessToken: "a9",
      accessTokenExpiresAt: "2026-03-18T13:00:00Z",
      refreshToken: "r9",
    };
    cofre.cofreLer.mockResolvedValue(JSON.stringify(guardada));
    await expect(lerSessao()).resolves.toEqual(guardada);
    expect(cofre.cofreLer).toHaveBeenCalledWith("sessao");
    expect(sessaoAtual()).toEqual(guardada);
  });

  it("saves an authentication answer as the session record in the vault", async () => {
    await gravarSessao(autenticacao("t5", 1000));
    expect(cofre.cofreGravar).toHaveBeenLastCalledWith("sessao", expect.any(String));
    expect(JSON.parse(cofre.cofreGravar.mock.lastCall?.[1] ?? "")).toEqual({
      userId: "u1",
      sessionId: "s1",
      accessToken: "t5",
      accessTokenExpiresAt: new Date(AGORA + 1000).toISOString(),
      refreshToken: "refresh-t5",
    });
  });

  it("fails the save when the vault write fails", async () => {
    cofre.cofreGravar.mockRejectedValue("Não deu para gravar");
    await expect(gravarSessao(autenticacao("t6", 1000))).rejects.toBe("Não deu para gravar");
  });

  it("forgets the session even when the vault delete fails", async () => {
    cofre.cofreApagar.mockRejectedValue("falhou");
    await expect(apagarSessao()).resolves.toBeUndefined();
    expect(sessaoAtual()).toBeNull();
    expect(cofre.cofreApagar).toHaveBeenCalledWith("sessao");
  });
});

describe("textoDoErro", () => {
  const comCodigo = (code: string, message = "mensagem do servidor") => new ApiError(code, message, 400);
  it.each([
    [comCodigo("NETWORK"), "Sem conexão com o servidor. Confira a internet."],
    [comCodigo("TIMEOUT"), "Sem conexão com o servidor. Confira a internet."],
    [comCodigo("RATE_LIMITED"), "Muitas tentativas seguidas. Espere um pouco."],
    [comCodigo("FORBIDDEN"), "Você não participa mais desta conversa."],
    [comCodigo("NOT_A_MEMBER"), "Você não participa mais desta conversa."],
    [comCodigo("NOT_ADMIN"), "Só os administradores podem fazer isso aqui."],
    [comCodigo("BLOCKED"), "Não dá para mandar mensagem para esta pessoa."],
    [comCodigo("ACCOUNT_SUSPENDED"), "Esta conta está suspensa."],
    [comCodigo("FEATURE_UNAVAILABLE"), "Este recurso ainda não está disponível. Tente mais tarde."],
    [comCodigo("OTHER"), "mensagem do servidor"],
    [comCodigo("OTHER", ""), "Não deu certo. Tente de novo."],
    [comCodigo("toString", ""), "Não deu certo. Tente de novo."],
    [new Error("falha local"), "falha local"],
    [new Error(""), "Não deu certo. Tente de novo."],
    ["Texto do host", "Não deu certo. Tente de novo."],
    [null, "Não deu certo. Tente de novo."],
  ])("words %o as %j", (e, texto) => {
    expect(textoDoErro(e)).toBe(texto);
  });

  it("uses the caller's fallback", () => {
    expect(textoDoErro("x", "Não deu para sair.")).toBe("Não deu para sair.");
  });

  it("is an error named ApiError", () => {
    const e = new ApiError("X", "y", 0);
    expect(e).toBeInstanceOf(Error);
    expect(e.name).toBe("ApiError");
    expect(e.details).toEqual({});
  });
});
