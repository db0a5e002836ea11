// What clients sent, in arrival order: REST requests, socket events and handshakes. Tests read it through
// /dev/diario. The log is served over HTTP, so credentials never enter it: a token, secret or signature shows
// only as a short hash, enough to tell two of them apart.
import { hash, iso } from "./estado.js";

export type TipoDeEntrada = "rest" | "socket" | "aperto";

export interface EntradaDoDiario {
  n: number;
  em: string;
  tipo: TipoDeEntrada;
  [campo: string]: unknown;
}

export interface FiltroDoDiario {
  tipo?: string | null;
  /** Only entries after this number. */
  desde?: number | null;
  /** Socket event name, or the start of a REST path. */
  evento?: string | null;
  caminho?: string | null;
}

const SENSIVEL = /token|secret|segredo|senha|password|assinatura/i;
/** Oldest entries go first past this many, so a long demo run does not grow without end. */
const LIMITE = 5000;

export function ocultar(valor: string): string {
  return `oculto:${hash(valor).slice(0, 8)}`;
}

/** A copy of `valor` with every sensitive field's value hidden. */
export function mascarar(valor: unknown): unknown {
  if (Array.isArray(valor)) return valor.map(mascarar);
  if (valor === null || typeof valor !== "object") return valor;
  const copia: Record<string, unknown> = {};
  for (const [chave, v] of Object.entries(valor)) {
    if (!SENSIVEL.test(chave)) copia[chave] = mascarar(v);
    else if (typeof v === "string") copia[chave] = v === "" ? "" : ocultar(v);
    else copia[chave] = v === null || v === undefined ? v : "oculto";
  }
  return copia;
}

export class Diario {
  private entradas: EntradaDoDiario[] = [];
  private ultimo = 0;
  /** Entries of events sent with an acknowledgement, by the acknowledgement function, until it is answered. */
  private semResposta = new WeakMap<object, EntradaDoDiario>();

  anotar(tipo: TipoDeEntrada, campos: Record<string, unknown>): EntradaDoDiario {
    const e: EntradaDoDiario = { n: ++this.ultimo, em: iso(), tipo, ...campos };
    this.entradas.push(e);
    if (this.entradas.length > LIMITE) this.entradas.splice(0, this.entradas.length - LIMITE);
    return e;
  }

  /** Logs a socket event; `args` are the handler's arguments, the acknowledgement function last when there is one. */
  anotarEvento(evento: string, args: unknown[], quem: Record<string, unknown>): void {
    const ack = typeof args.at(-1) === "function" ? (args.at(-1) as object) : null;
    const dados = ack ? args.slice(0, -1) : args;
    const e = this.anotar("socket", {
      evento, dados: mascarar(dados.length <= 1 ? (dados[0] ?? null) : dados), ack: ack !== null, ...quem,
    });
    if (ack) this.semResposta.set(ack, e);
  }

  /** Records what an acknowledged event was answered with. */
  anotarResposta(ack: object, resposta: unknown): void {
    const e = this.semResposta.get(ack);
    if (!e) return;
    e.resposta = mascarar(resposta);
    this.semResposta.delete(ack);
  }

  ler(f: FiltroDoDiario = {}): { entradas: EntradaDoDiario[]; ultimo: number } {
    const entradas = this.entradas.filter(
      (e) =>
        (!f.tipo || e.tipo === f.tipo) &&
        (!f.desde || e.n > f.desde) &&
        (!f.evento || e.evento === f.evento) &&
        (!f.caminho || (typeof e.caminho === "string" && e.caminho.startsWith(f.caminho))),
    );
    return { entradas, ultimo: this.ultimo };
  }

  limpar(): void {
    this.entradas = [];
  }
}
