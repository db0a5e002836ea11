// A small router over node:http: routes are "METHOD /path/{param}" patterns, handlers return the JSON
// answer (undefined answers 204) or throw ErroApi. The pattern text is also the name the fault switches use.
import type { IncomingMessage, ServerResponse } from "node:http";
import { ErroApi, comoErroApi, erro } from "./erros.js";

export interface Contexto {
  req: IncomingMessage;
  res: ServerResponse;
  params: Record<string, string>;
  query: URLSearchParams;
  rota: string;
  corpo(): Promise<any>;
  /** Set by the interceptor to answer in place of the handler once the handler has run. */
  depois?: () => Promise<boolean>;
}

export type Manipulador = (ctx: Contexto) => unknown | Promise<unknown>;

interface Rota {
  metodo: string;
  padrao: string;
  partes: string[];
  manipulador: Manipulador;
}

/** Hook run before every matched handler; it may delay, answer by itself (returning true) or do nothing. */
export type Interceptador = (ctx: Contexto) => Promise<boolean>;

const LIMITE_JSON = 2 * 1024 * 1024;

export class Roteador {
  private rotas: Rota[] = [];
  interceptador: Interceptador | null = null;
  /** Told of a request whose path is known but whose method is not, before it is answered 405. */
  aoRecusarMetodo: ((req: IncomingMessage) => void) | null = null;

  add(metodo: string, padrao: string, manipulador: Manipulador): void {
    this.rotas.push({ metodo, padrao, partes: padrao.split("/"), manipulador });
  }

  get(p: string, m: Manipulador) { this.add("GET", p, m); }
  post(p: string, m: Manipulador) { this.add("POST", p, m); }
  put(p: string, m: Manipulador) { this.add("PUT", p, m); }
  patch(p: string, m: Manipulador) { this.add("PATCH", p, m); }
  del(p: string, m: Manipulador) { this.add("DELETE", p, m); }

  /** Answers the request when a route matches; false when none does. */
  async tratar(req: IncomingMessage, res: ServerResponse): Promise<boolean> {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const segmentos = url.pathname.split("/");
    let achouCaminho = false;
    for (const rota of this.rotas) {
      const params = casar(rota.partes, segmentos);
      if (!params) continue;
      achouCaminho = true;
      if (rota.metodo !== req.method) continue;
      let corpoLido: Promise<any> | null = null;
      const ctx: Contexto = {
        req,
        res,
        params,
        query: url.searchParams,
        rota: `${rota.metodo} ${rota.padrao}`,
        corpo: () => (corpoLido ??= lerJson(req)),
      };
      try {
        if (this.interceptador && (await this.interceptador(ctx))) return true;
        const resposta = await rota.manipulador(ctx);
        if (ctx.depois && (await ctx.depois())) return true;
        if (!res.headersSent) {
          if (resposta === undefined) {
            res.writeHead(204);
            res.end();
          } else {
            enviarJson(res, 200, resposta);
          }
        }
      } catch (e) {
        const falha = comoErroApi(e);
        if (!(e instanceof ErroApi)) console.error(`[devserver] ${ctx.rota}:`, e);
        if (!res.headersSent) enviarJson(res, falha.status, falha.corpo());
        else res.destroy();
      }
      return true;
    }
    if (achouCaminho) {
      this.aoRecusarMetodo?.(req);
      enviarJson(res, 405, new ErroApi(405, "METHOD_NOT_ALLOWED", "Método não permitido").corpo());
      return true;
    }
    return false;
  }
}

function casar(partes: string[], segmentos: string[]): Record<string, string> | null {
  if (partes.length !== segmentos.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < partes.length; i++) {
    const p = partes[i];
    if (p.startsWith("{") && p.endsWith("}")) {
      if (segmentos[i] === "") return null;
      try {
        params[p.slice(1, -1)] = decodeURIComponent(segmentos[i]);
      } catch {
        return null;
      }
    } else if (p !== segmentos[i]) {
      return null;
    }
  }
  return params;
}

export function enviarJson(res: ServerResponse, status: number, valor: unknown): void {
  const texto = JSON.stringify(valor);
  res.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(texto),
    "Cache-Control": "no-store",
  });
  res.end(texto);
}

export async function lerBytes(req: IncomingMessage, limite: number): Promise<Buffer> {
  const partes: Buffer[] = [];
  let total = 0;
  for await (const parte of req) {
    total += (parte as Buffer).length;
    if (total > limite) throw new ErroApi(413, "PAYLOAD_TOO_LARGE", "Corpo grande demais");
    partes.push(parte as Buffer);
  }
  return Buffer.concat(partes);
}

async function lerJson(req: IncomingMessage): Promise<any> {
  const bytes = await lerBytes(req, LIMITE_JSON);
  if (bytes.length === 0) return {};
  try {
    return JSON.parse(bytes.toString("utf8"));
  } catch {
    throw erro.validacao("Corpo não é JSON");
  }
}
