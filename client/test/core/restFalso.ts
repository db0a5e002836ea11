// The REST side of the messaging server for core tests: a transport that records each request and answers it from
// the test's own function, plus a signed-in session whose token the requests carry.
import { definirOrigem, definirTransporte, type PedidoHttp } from "../../src/core/conexao/http";
import { gravarSessao } from "../../src/core/conexao/sessao";

export interface RespostaFalsa {
  status: number;
  body?: unknown;
}

export const ORIGEM = "http://servidor.teste";

export const rest = {
  pedidos: [] as PedidoHttp[],
  responder: (_p: PedidoHttp): RespostaFalsa | Promise<RespostaFalsa> => ({ status: 404 }),
};

/** Path of a request, without origin and query. */
export const caminho = (p: PedidoHttp) => new URL(p.url).pathname;
export const consulta = (p: PedidoHttp) => Object.fromEntries(new URL(p.url).searchParams);
export const pedidosPara = (rota: string) => rest.pedidos.filter((p) => caminho(p) === rota);

export function instalarRest(origem = ORIGEM): void {
  rest.pedidos = [];
  rest.responder = () => ({ status: 404 });
  definirOrigem(origem);
  definirTransporte(async (p) => {
    rest.pedidos.push(p);
    const r = await rest.responder(p);
    return { status: r.status, headers: {}, body: r.body === undefined ? "" : JSON.stringify(r.body) };
  });
}

export function autenticacao(token: string, expiraEmMs = 3_600_000) {
  return {
    user: { id: "eu" },
    sessionId: "s1",
    accessToken: token,
    accessTokenExpiresAt: new Date(Date.now() + expiraEmMs).toISOString(),
    refreshToken: `r-${token}`,
  };
}

/** Signs "eu" in with the token; the vault is the fake host's. */
export function entrar(token = "t1", expiraEmMs = 3_600_000) {
  return gravarSessao(autenticacao(token, expiraEmMs));
}
