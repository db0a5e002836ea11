// Fault switches: the next N requests of a route (a REST pattern such as "POST /v1/sync", or a socket event
// such as "socket message:send" and "socket connect") answer with a chosen error, wait before answering,
// or lose the connection.
export interface RegraDeFalha {
  rota: string;
  vezes: number;
  /** HTTP status to answer with; 0 drops the connection without an answer; absent: only the delay. */
  status?: number;
  codigo?: string;
  mensagem?: string;
  detalhes?: Record<string, unknown>;
  atrasoMs?: number;
  /** Answer the status with an empty body instead of the JSON error. */
  semCorpo?: boolean;
  /** Let the request take effect first, then fail its answer (a stored message whose answer is lost). */
  depois?: boolean;
}

const CODIGO_POR_STATUS: Record<number, string> = {
  400: "VALIDATION_ERROR", 401: "UNAUTHENTICATED", 403: "FORBIDDEN", 404: "NOT_FOUND", 409: "CONFLICT", 429: "RATE_LIMITED",
};

/** The error code a rule answers with: its own, or the one its status stands for. */
export function codigoDaFalha(r: RegraDeFalha): string {
  if (r.codigo) return r.codigo;
  const status = r.status ?? 500;
  return CODIGO_POR_STATUS[status] ?? (status >= 500 ? "INTERNAL" : "HTTP_ERROR");
}

export class Falhas {
  regras: RegraDeFalha[] = [];

  adicionar(r: RegraDeFalha): void {
    if (typeof r.rota !== "string" || r.rota === "") throw new Error("rota obrigatória");
    if (!Number.isInteger(r.vezes) || r.vezes < 1) throw new Error("vezes deve ser um inteiro a partir de 1");
    if (r.status !== undefined && (!Number.isInteger(r.status) || (r.status !== 0 && (r.status < 400 || r.status > 599)))) {
      throw new Error("status deve ser 0 ou de 400 a 599");
    }
    if (r.atrasoMs !== undefined && (!Number.isFinite(r.atrasoMs) || r.atrasoMs < 0)) throw new Error("atrasoMs inválido");
    this.regras.push({ ...r });
  }

  /** Takes one use of the first rule matching the route (by pattern or by concrete path). */
  tomar(rota: string, caminho?: string): RegraDeFalha | null {
    const i = this.regras.findIndex((r) => r.rota === rota || (caminho !== undefined && r.rota === caminho));
    if (i < 0) return null;
    const r = this.regras[i];
    if (--r.vezes <= 0) this.regras.splice(i, 1);
    return r;
  }

  limpar(): void {
    this.regras = [];
  }
}

export const esperar = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));
