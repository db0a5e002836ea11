// Assembles the server: HTTP routes (/v1/, /dev/, object storage, static pictures, the privacy page),
// Socket.IO on the same origin, seeds and the periodic sweep of disappearing messages.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { Server } from "socket.io";
import { Atualizacao, tratarAtualizacao } from "./atualizacao.js";
import { configPadrao, mesclarConfig, type Config } from "./config.js";
import { rotasDeControle } from "./controle.js";
import { Diario, mascarar, ocultar } from "./diario.js";
import { ErroApi } from "./erros.js";
import { Estado } from "./estado.js";
import { codigoDaFalha, esperar, Falhas, type RegraDeFalha } from "./falhas.js";
import { prepararCifra } from "./historico.js";
import { enviarJson, Roteador, type Contexto } from "./http.js";
import { avatarSvg, figurinhaSvg } from "./imagens.js";
import { tratarArmazenamento } from "./midia.js";
import { varrerExpiradas } from "./mensagens.js";
import { Nucleo } from "./nucleo.js";
import { rotasV1 } from "./rotas/v1.js";
import { sementeBasica } from "./sementes/basica.js";
import { iniciarCelularDemo, sementeDemo } from "./sementes/demo.js";
import { tokenDoCabecalho, VERSAO_DA_POLITICA } from "./sessoes.js";
import { copiarSessoes, guardarSessoes, lerSessoes } from "./sessoesGuardadas.js";
import { TempoReal } from "./tempoReal.js";

export interface OpcoesServidor {
  porta?: number;
  demo?: boolean;
  /** Seed loaded at start and by a reset without a seed: "basica" (default), "demo" or "vazia". */
  semente?: string;
  config?: Record<string, unknown>;
  /** Sessions are read from this file at start (when it exists) and written to it when the server stops. */
  arquivoDeSessoes?: string;
}

export interface ServidorAtivo {
  origem: string;
  nucleo: Nucleo;
  falhas: Falhas;
  fechar(): Promise<void>;
}

function loopback(req: IncomingMessage): boolean {
  const a = req.socket.remoteAddress ?? "";
  return a === "127.0.0.1" || a === "::1" || a === "::ffff:127.0.0.1";
}

/** Logs a request as the client sent it; the bearer token only as a short hash. */
function anotarPedido(diario: Diario, req: IncomingMessage, corpo: unknown, extra: Record<string, unknown> = {}): void {
  const url = new URL(req.url ?? "/", "http://x");
  const token = tokenDoCabecalho(req.headers.authorization);
  diario.anotar("rest", {
    metodo: req.method,
    caminho: url.pathname,
    query: mascarar(Object.fromEntries(url.searchParams)),
    corpo: mascarar(corpo),
    token: token ? ocultar(token) : null,
    ...extra,
  });
}

/** Applies a fault rule to an HTTP request; true when the rule answered (or dropped) it. */
async function aplicarFalha(regra: RegraDeFalha | null, res: ServerResponse): Promise<boolean> {
  if (!regra) return false;
  if (regra.atrasoMs) await esperar(regra.atrasoMs);
  if (regra.status === undefined) return false;
  if (regra.status === 0) {
    res.socket?.destroy();
    return true;
  }
  if (regra.semCorpo) {
    res.writeHead(regra.status, { "Content-Length": 0 });
    res.end();
    return true;
  }
  const codigo = codigoDaFalha(regra);
  enviarJson(res, regra.status, new ErroApi(regra.status, codigo, regra.mensagem ?? `Falha simulada (${codigo})`, regra.detalhes ?? {}).corpo());
  return true;
}

export async function iniciarServidor(op: OpcoesServidor = {}): Promise<ServidorAtivo> {
  await prepararCifra();
  const guardadas = op.arquivoDeSessoes ? lerSessoes(op.arquivoDeSessoes) : null;
  const sementeInicial = op.semente ?? (op.demo ? "demo" : "basica");
  const configInicial = (): Config => {
    const c = configPadrao();
    if (op.demo) {
      c.celular.aprovarAutomaticoMs = 3000;
      c.celular.historicoAutomatico = true;
      c.celular.conversaAutomaticaMs = 45_000;
    }
    if (op.config) mesclarConfig(c as any, op.config);
    return c;
  };
  const n = new Nucleo(configInicial());
  const falhas = new Falhas();
  const diario = new Diario();
  const tempoReal = new TempoReal(n, falhas, diario);
  const atualizacao = new Atualizacao();

  const v1 = new Roteador();
  const dev = new Roteador();
  v1.interceptador = async (ctx: Contexto) => {
    const semCorpo = ctx.req.method === "GET" || ctx.req.method === "HEAD";
    // The body is read once and kept by the context, so the handler still gets it (or its error).
    const corpo = semCorpo ? null : await ctx.corpo().catch(() => "(corpo inválido)");
    anotarPedido(diario, ctx.req, corpo, { rota: ctx.rota });
    const regra = falhas.tomar(ctx.rota, `${ctx.req.method} ${new URL(ctx.req.url ?? "/", "http://x").pathname}`);
    if (regra?.depois) {
      ctx.depois = () => aplicarFalha(regra, ctx.res);
      return false;
    }
    return aplicarFalha(regra, ctx.res);
  };

  v1.aoRecusarMetodo = (req) => anotarPedido(diario, req, null, { rota: null });

  let pararCelular: () => void = () => {};
  const carregar = (semente: string) => {
    if (semente === "basica") sementeBasica(n);
    else if (semente === "demo") sementeDemo(n);
    pararCelular();
    pararCelular = semente === "demo" ? iniciarCelularDemo(n) : () => {};
  };
  const reiniciar = async (semente: string, manterSessoes = false) => {
    n.cancelarTarefas();
    n.io?.disconnectSockets(true);
    falhas.limpar();
    diario.limpar();
    atualizacao.reiniciar();
    Object.assign(n.config, configInicial());
    const antes = n.estado;
    n.estado = new Estado();
    carregar(semente);
    if (manterSessoes) copiarSessoes(antes, n.estado);
  };

  rotasV1(v1, n);
  rotasDeControle(dev, n, { reiniciar, tempoReal, falhas, atualizacao, diario });

  const servidor = createServer(async (req, res) => {
    const caminho = new URL(req.url ?? "/", "http://x").pathname;
    try {
      if (caminho.startsWith("/dev/")) {
        if (!loopback(req)) return enviarJson(res, 403, new ErroApi(403, "FORBIDDEN", "Só pela própria máquina").corpo());
        if (!(await dev.tratar(req, res))) enviarJson(res, 404, new ErroApi(404, "NOT_FOUND", "Rota de controle desconhecida").corpo());
        return;
      }
      if (caminho.startsWith("/armazenamento/")) {
        anotarPedido(diario, req, null, req.method === "PUT" ? { bytes: Number(req.headers["content-length"] ?? 0) } : {});
        const padrao = caminho.startsWith("/armazenamento/envios/") ? "PUT /armazenamento/envios/{uploadId}" : "GET /armazenamento/objetos/{objetoId}";
        if (await aplicarFalha(falhas.tomar(padrao, `${req.method} ${caminho}`), res)) return;
        if (await tratarArmazenamento(n, req, res)) return;
      }
      if (caminho.startsWith("/v1/")) {
        if (await v1.tratar(req, res)) return;
        anotarPedido(diario, req, null, { rota: null });
        enviarJson(res, 404, new ErroApi(404, "NOT_FOUND", "Rota desconhecida").corpo());
        return;
      }
      if (caminho.startsWith("/atualizacao/")) {
        const padrao = caminho === "/atualizacao/manifesto.json"
          ? "GET /atualizacao/manifesto.json"
          : caminho.startsWith("/atualizacao/pacotes/") ? "GET /atualizacao/pacotes/{nome}" : null;
        anotarPedido(diario, req, null, { rota: padrao });
        if (await aplicarFalha(falhas.tomar(padrao ?? `${req.method} ${caminho}`, `${req.method} ${caminho}`), res)) return;
        if (await tratarAtualizacao(atualizacao, n.origem, caminho, res)) return;
      }
      if (estatico(n, caminho, res)) return;
      enviarJson(res, 404, new ErroApi(404, "NOT_FOUND", "Não encontrado").corpo());
    } catch (e) {
      console.error("[devserver]", e);
      if (!res.headersSent) enviarJson(res, 500, new ErroApi(500, "INTERNAL", "Erro interno").corpo());
    }
  });

  const io = new Server(servidor, { transports: ["websocket"], serveClient: false, cors: { origin: true } });
  n.io = io;
  tempoReal.instalar(io);

  await new Promise<void>((ok, falha) => {
    servidor.once("error", falha);
    servidor.listen(op.porta ?? 0, "127.0.0.1", () => ok());
  });
  n.origem = `http://127.0.0.1:${(servidor.address() as AddressInfo).port}`;
  carregar(sementeInicial);
  if (guardadas) copiarSessoes(guardadas, n.estado);

  const varredura = setInterval(() => {
    try {
      varrerExpiradas(n);
    } catch (e) {
      console.error("[devserver] varredura de mensagens temporárias:", e);
    }
  }, 1000);
  varredura.unref();

  return {
    origem: n.origem,
    nucleo: n,
    falhas,
    async fechar() {
      clearInterval(varredura);
      pararCelular();
      n.cancelarTarefas();
      io.disconnectSockets(true);
      await new Promise<void>((ok) => io.close(() => ok()));
      servidor.closeAllConnections();
      await new Promise<void>((ok) => servidor.close(() => ok()));
      if (op.arquivoDeSessoes) guardarSessoes(n.estado, op.arquivoDeSessoes);
    },
  };
}

function estatico(n: Nucleo, caminho: string, res: ServerResponse): boolean {
  const avatar = /^\/estatico\/avatares\/([^/]+)\.svg$/.exec(caminho);
  if (avatar) {
    const id = decodeURIComponent(avatar[1]);
    const u = n.estado.usuarios.get(id) ?? [...n.estado.conversas.values()].find((c) => c.id === id);
    const nome = u ? (("name" in u ? u.name : u.title) ?? "?") : "?";
    enviarTexto(res, "image/svg+xml", avatarSvg(id, nome));
    return true;
  }
  const figurinha = /^\/estatico\/figurinhas\/([^/]+)\/([^/]+)\.svg$/.exec(caminho);
  if (figurinha) {
    const f = n.estado.pacotes.flatMap((p) => p.stickers).find((s) => s.packId === figurinha[1] && s.stickerId === figurinha[2]);
    if (!f) return false;
    enviarTexto(res, "image/svg+xml", figurinhaSvg(f.emoji));
    return true;
  }
  if (caminho === "/privacidade") {
    enviarTexto(res, "text/html; charset=utf-8", PAGINA_PRIVACIDADE);
    return true;
  }
  if (caminho === "/") {
    enviarTexto(res, "text/plain; charset=utf-8", "Dovuro Zezirezov: servidor de referência para desenvolvimento.\n");
    return true;
  }
  return false;
}

function enviarTexto(res: ServerResponse, tipo: string, corpo: string): void {
  res.writeHead(200, { "Content-Type": tipo, "Content-Length": Buffer.byteLength(corpo), "Cache-Control": "public, max-age=3600" });
  res.end(corpo);
}

const PAGINA_PRIVACIDADE = `<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>Política de privacidade</title></head>
<body style="font-family:sans-serif;max-width:640px;margin:40px auto;line-height:1.5">
<h1>Política de privacidade</h1>
<p>Versão ${VERSAO_DA_POLITICA}.</p>
<p>As mensagens ficam guardadas nos seus aparelhos. O servidor só repassa o que você manda e guarda o mínimo
para entregar as mensagens aos seus outros aparelhos.</p>
<p>O histórico que o celular manda para o computador vai fechado com uma chave que só os seus aparelhos conhecem.</p>
</body></html>
`;
