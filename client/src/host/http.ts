// The client's REST transport inside the app: each request travels to the host's HTTP service ("shell/http"),
// which performs it in the host process. An abort through the signal settles the request at once and tells the
// host to drop it.
import { abortarHttp, pedirHttp } from "./servicos";

/** What the transport is asked to send. `signal` aborts the request in flight; `timeoutMs` is advisory for it. */
export interface PedidoHttp {
  method: string;
  url: string;
  headers: Record<string, string>;
  body?: string;
  timeoutMs: number;
  signal: AbortSignal;
}

/** The server's answer as the transport received it. Any status is an answer, not a failure. */
export interface RespostaHttp {
  status: number;
  headers: Record<string, string>;
  body: string;
}

/**
 * Carries one request. Resolves with the answer for every HTTP status; rejects only when no answer came (no
 * connection, reset, aborted through the signal). A transport that enforces `timeoutMs` itself rejects with an error
 * whose `tempoEsgotado` is true when that time ran out.
 */
export type TransporteHttp = (pedido: PedidoHttp) => Promise<RespostaHttp>;

/** The host's text for a request whose time-out ran out; any other refusal means no answer came. */
export const TEXTO_TEMPO_ESGOTADO = "Tempo esgotado";

/** No answer came from the server; `tempoEsgotado` tells the host's time-out apart from other failures. */
export class FalhaDeTransporte extends Error {
  override readonly name = "FalhaDeTransporte";
  readonly tempoEsgotado: boolean;

  constructor(texto: string) {
    super(texto);
    this.tempoEsgotado = texto === TEXTO_TEMPO_ESGOTADO;
  }
}

function abortado(): Error {
  return new DOMException("Pedido cancelado", "AbortError");
}

let sequencia = 0;
const prefixo = Math.random().toString(36).slice(2, 10);

/** A fresh id per request, unique for the page's lifetime, so an abort reaches only its own request. */
function novoId(): string {
  sequencia += 1;
  return `${prefixo}-${sequencia}`;
}

export const transporteDoHost: TransporteHttp = (pedido: PedidoHttp) =>
  new Promise<RespostaHttp>((resolver, rejeitar) => {
    if (pedido.signal.aborted) {
      rejeitar(abortado());
      return;
    }
    const id = novoId();
    const aoAbortar = () => {
      abortarHttp(id).catch(() => undefined);
      rejeitar(abortado());
    };
    pedido.signal.addEventListener("abort", aoAbortar, { once: true });
    pedirHttp({
      method: pedido.method,
      url: pedido.url,
      headers: pedido.headers,
      body: pedido.body ?? null,
      timeout: pedido.timeoutMs > 0 ? Math.ceil(pedido.timeoutMs) : null,
      id,
    })
      .then(
        (resposta) => resolver({ status: resposta.status, headers: resposta.headers, body: resposta.body }),
        (erro: unknown) => rejeitar(new FalhaDeTransporte(typeof erro === "string" ? erro : String(erro))),
      )
      .finally(() => pedido.signal.removeEventListener("abort", aoAbortar));
  });
