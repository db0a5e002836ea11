// One REST request to the messaging server: address, headers, body, time-out, and the answer turned into a value or
// an ApiError. The request itself is carried by a transport, which in the app is the host's HTTP shell service
// (the web view's own network stack is not used for REST); tests install a fake one.

import type { PedidoHttp, RespostaHttp, TransporteHttp } from "../../host/http";
import { objetoOuNulo, semSurrogatosSoltos, textoBemFormado } from "../../registros";

export type { PedidoHttp, RespostaHttp, TransporteHttp } from "../../host/http";

const semTransporte: TransporteHttp = () => Promise.reject(new Error("Serviço HTTP do host indisponível"));

let transporte: TransporteHttp = semTransporte;
let origemDoServidor = "";

/** Installs the transport; the host bridge does this at start-up, tests install fakes. */
export function definirTransporte(novo: TransporteHttp | null): void {
  transporte = novo ?? semTransporte;
}

/** Sets the server origin from the app information: blanks around it and every trailing "/" are dropped. */
export function definirOrigem(origem: string): void {
  origemDoServidor = origem.trim().replace(/\/+$/, "");
}

export function origem(): string {
  return origemDoServidor;
}

/** The single failure record of the client core. */
export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly code: string;
  readonly status: number;
  readonly details: Record<string, unknown>;

  constructor(code: string, message: string, status: number, details: Record<string, unknown> = {}) {
    super(message);
    this.code = code;
    this.status = status;
    this.details = details;
  }

  /** No answer came: the failure says nothing about the request itself, so it may be retried. */
  get rede(): boolean {
    return this.code === "NETWORK" || this.code === "TIMEOUT";
  }
}

export const semSessao = () => new ApiError("UNAUTHENTICATED", "Sem sessão", 401);

/** Percent-encodes one path or query component from its UTF-8 bytes ("/" included). */
export function componente(valor: string | number): string {
  // A lone surrogate cannot be written as UTF-8, and encodeURIComponent would throw on it.
  return encodeURIComponent(textoBemFormado(String(valor)));
}

export type Consulta = Record<string, string | number | boolean | null | undefined>;

/** Origin, path and the query entries that hold a value, in the map's order. */
export function endereco(caminho: string, consulta?: Consulta): string {
  const partes: string[] = [];
  for (const [chave, valor] of Object.entries(consulta ?? {})) {
    if (valor === undefined || valor === null || valor === "") continue;
    partes.push(`${componente(chave)}=${componente(String(valor))}`);
  }
  return `${origemDoServidor}${caminho}${partes.length > 0 ? `?${partes.join("&")}` : ""}`;
}

/**
 * Sends one request and waits at most `timeoutMs` for the answer. A transport failure becomes "NETWORK", the time
 * running out "TIMEOUT"; an HTTP answer of any status is returned as it is.
 */
export async function enviar(
  metodo: string,
  url: string,
  corpo: unknown,
  token: string | null,
  timeoutMs: number,
): Promise<RespostaHttp> {
  const headers: Record<string, string> = { Accept: "application/json" };
  if (corpo !== undefined) headers["Content-Type"] = "application/json";
  if (token) headers.Authorization = `Bearer ${token}`;
  const controle = new AbortController();
  const pedido: PedidoHttp = { method: metodo, url, headers, timeoutMs, signal: controle.signal };
  if (corpo !== undefined) pedido.body = JSON.stringify(corpo);
  let relogio: ReturnType<typeof setTimeout> | undefined;
  // The time-out does not rely on the transport honouring the abort: it settles the request by itself.
  const estouro = new Promise<never>((_, rejeitar) => {
    relogio = setTimeout(() => {
      controle.abort();
      rejeitar(new ApiError("TIMEOUT", "Sem conexão com o servidor", 0));
    }, timeoutMs);
  });
  try {
    const envio = Promise.resolve()
      .then(() => transporte(pedido))
      .catch((erro: unknown) => {
        // The host runs the same time-out and may well report it before our own timer fires.
        const tempo = controle.signal.aborted || (erro as { tempoEsgotado?: unknown } | null)?.tempoEsgotado === true;
        throw new ApiError(tempo ? "TIMEOUT" : "NETWORK", "Sem conexão com o servidor", 0);
      });
    return await Promise.race([envio, estouro]);
  } finally {
    clearTimeout(relogio);
  }
}

const objeto = objetoOuNulo;

/** The error a failed answer stands for: the server's own error record, else a code from the status. */
export function erroDaResposta(resposta: RespostaHttp): ApiError {
  let lido: unknown = null;
  try {
    lido = resposta.body === "" ? null : JSON.parse(resposta.body);
  } catch {
    lido = null;
  }
  const erro = objeto(objeto(lido)?.error);
  if (erro && typeof erro.code === "string" && erro.code !== "") {
    const mensagem = typeof erro.message === "string" && erro.message !== "" ? erro.message : "Erro";
    return new ApiError(erro.code, mensagem, resposta.status, objeto(erro.details) ?? {});
  }
  const status = resposta.status;
  const code = status === 401 ? "UNAUTHENTICATED" : status >= 500 ? "INTERNAL" : "HTTP_ERROR";
  return new ApiError(code, `Erro ${status}`, status);
}

/** Whether the status is a success. */
export function deuCerto(resposta: RespostaHttp): boolean {
  return resposta.status >= 200 && resposta.status <= 299;
}

/**
 * The value of a successful answer: nothing for 204 or an empty body, else its JSON (a parse error if it is not),
 * its texts well formed.
 */
export function valorDaResposta(resposta: RespostaHttp): unknown {
  if (resposta.status === 204 || resposta.body === "") return undefined;
  return semSurrogatosSoltos(JSON.parse(resposta.body));
}
