// The outbox against the in-memory host and the real REST client: rows, the loop's order, its transports, its
// failure rules and timers. The realtime connection is a stand-in here (its requests fail or answer as the real one
// does); saida.tempoReal.test.ts sends through a real Socket.IO server.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mensagensMudadasDesde } from "../../../src/core/comum/diario";
import { estadoCliente } from "../../../src/core/comum/estado";
import { ApiError, type PedidoHttp } from "../../../src/core/conexao/http";
import {
  descartar,
  enviarArquivos,
  enviarFigurinha,
  enviarTexto,
  esvaziarCaixaDeSaida,
  pararCaixaDeSaida,
  responderBotao,
  tentarDeNovo,
} from "../../../src/core/envio/caixaDeSaida";
import { esquecerRecibos } from "../../../src/core/leitura/recibos";
import { host } from "../hostFalso";
import { caminho, entrar, instalarRest, rest } from "../restFalso";

type Registro = Record<string, unknown>;

const tempoReal = vi.hoisted(() => ({
  pedirTempoReal: vi.fn<(evento: string, dados: unknown, espera?: number) => Promise<unknown>>(),
  tempoRealConectado: vi.fn(() => false),
  emitirTempoReal: vi.fn(),
}));
vi.mock("../../../src/core/conexao/tempoReal", () => tempoReal);
vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

/** What the server does with the next send: accept it, refuse it, or accept it and lose the answer. */
type Desfecho = "aceita" | "rede" | "perdida" | { status: number; code: string; details?: Registro };

// The server's side of sending: one stored message per client message id, whatever the transport.
const servidor = {
  guardadas: new Map<string, Registro>(),
  recebidas: [] as { via: "socket" | "rest"; carga: Registro }[],
  desfechos: [] as Desfecho[],
  /** Holds each answer until the test lets it go. */
  segurar: false,
  soltar: [] as (() => void)[],
};

function guardar(carga: Registro): Registro {
  const cmid = carga.clientMessageId as string;
  let m = servidor.guardadas.get(cmid);
  if (m === undefined) {
    const id = 100 + servidor.guardadas.size;
    const { attachmentIds, ...campos } = carga;
    const attachments = Array.isArray(attachmentIds) ? attachmentIds.map((a) => ({ id: a })) : [];
    m = { ...campos, id, publicId: `m${id}`, senderId: "eu", createdAt: new Date().toISOString(), attachments };
    servidor.guardadas.set(cmid, m);
  }
  return m;
}

async function receberEnvio(via: "socket" | "rest", carga: Registro): Promise<Registro> {
  servidor.recebidas.push({ via, carga });
  if (servidor.segurar) await new Promise<void>((r) => servidor.soltar.push(r));
  const desfecho = servidor.desfechos.shift() ?? "aceita";
  if (desfecho === "rede") throw new ApiError("NETWORK", "Desconectado", 0);
  if (desfecho === "perdida") {
    guardar(carga);
    throw new ApiError("TIMEOUT", "Sem resposta do servidor", 0);
  }
  if (desfecho !== "aceita") {
    // A realtime acknowledgement carries no HTTP status.
    throw new ApiError(desfecho.code, "Recusada", via === "socket" ? 0 : desfecho.status, desfecho.details ?? {});
  }
  return { message: guardar(carga) };
}

function responderRest(p: PedidoHttp) {
  if (p.method === "POST" && /^\/v1\/conversations\/[^/]+\/messages$/.test(caminho(p))) {
    return receberEnvio("rest", JSON.parse(p.body ?? "{}")).then(
      (body) => ({ status: 200, body }),
      (erro: ApiError) => {
        if (erro.rede) throw erro;
        return {
          status: erro.status,
          body: { error: { code: erro.code, message: erro.message, details: erro.details } },
        };
      },
    );
  }
  return { status: 404 };
}

const linhas = () => [...host.mensagens.values()];
const linha = (chave: string) => host.mensagens.get(chave) as Registro;
const enviadas = () => servidor.recebidas.map((r) => r.carga.content);
const conteudosGuardados = () => [...servidor.guardadas.values()].map((m) => m.content);

async function escreverSemEnviar(...textos: string[]): Promise<string[]> {
  const chaves: string[] = [];
  for (const t of textos) chaves.push((await enviarTexto("c1", t)) as string);
  return chaves;
}

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date("2026-05-04T12:00:00.000Z") });
  host.zerar();
  instalarRest();
  await entrar("t1");
  host.chamadas = [];
  host.conversas.set("c1", { id: "c1", type: "GROUP" });
  host.conversas.set("c2", { id: "c2", type: "GROUP" });
  estadoCliente.set({ eu: { id: "eu", name: "Eu Mesma", avatarUrl: null }, aberta: null });
  Object.assign(servidor, { guardadas: new Map(), recebidas: [], desfechos: [], segurar: false, soltar: [] });
  rest.responder = responderRest;
  tempoReal.tempoRealConectado.mockReset().mockReturnValue(false);
  tempoReal.pedirTempoReal.mockReset().mockImplementation(async (evento, dados) => {
    if (evento !== "message:send") return {};
    return receberEnvio("socket", dados as Registro);
  });
  tempoReal.emitirTempoReal.mockReset();
});

afterEach(() => {
  pararCaixaDeSaida();
  esquecerRecibos();
  vi.useRealTimers();
});

describe("new rows", () => {
  it("a text is stored trimmed as a pending row of the user, shown at once, and replaced by the server's copy", async () => {
    const antes = estadoCliente.get().versaoMensagens.c1 ?? 0;
    servidor.segurar = true;
    const chave = (await enviarTexto("c1", "  oi, gente  ")) as string;
    const [eu, cmid] = chave.split(":");
    expect(eu).toBe("eu");
    expect(cmid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    const gravada = host.chamadasDe("inserir_local")[0]?.mensagem as Registro;
    // Creation times only grow within a page, so an earlier test may have pushed this one past the clock.
    expect(Date.parse(gravada.createdAt as string)).toBeGreaterThanOrEqual(Date.now());
    expect(gravada).toEqual({
      key: chave,
      id: null,
      publicId: null,
      clientMessageId: cmid,
      conversationId: "c1",
      senderId: "eu",
      senderName: "Eu Mesma",
      senderAvatarUrl: null,
      type: "TEXT",
      content: "oi, gente",
      replyToMessageId: null,
      replyTo: null,
      forwardedFromMessageId: null,
      attachments: [],
      reactions: [],
      createdAt: gravada.createdAt,
      updatedAt: gravada.createdAt,
      editedAt: null,
      deletedAt: null,
      isFavorite: false,
      localStatus: "PENDING",
      hidden: false,
    });
    expect(estadoCliente.get().versaoMensagens.c1).toBeGreaterThan(antes);
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave).localStatus).toBe("SENDING");
    expect(servidor.recebidas).toEqual([
      {
        via: "rest",
        carga: {
          clientMessageId: cmid,
          conversationId: "c1",
          type: "TEXT",
          content: "oi, gente",
          replyToMessageId: null,
        },
      },
    ]);
    servidor.soltar.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave)).toMatchObject({ id: 100, publicId: "m100", content: "oi, gente" });
    expect(linha(chave).localStatus).toBeUndefined();
    expect(host.chamadasDe("ingerir").at(-1)).toMatchObject({ fonte: "ack", eu: "eu" });
  });

  it("hands the row to the screens before the store answers, and takes it back when the store refuses it", async () => {
    let soltar = () => {};
    host.esperas.set(
      "inserir_local",
      new Promise<void>((r) => {
        soltar = r;
      }),
    );
    host.recusas.set("inserir_local", "disco cheio");
    const antes = estadoCliente.get().versaoMensagens.c1 ?? 0;
    const envio = enviarTexto("c1", "oi");
    expect(mensagensMudadasDesde("c1", antes, antes + 1)?.[0]?.gravados[0]).toMatchObject({
      content: "oi",
      localStatus: "PENDING",
    });
    soltar();
    await expect(envio).rejects.toBe("disco cheio");
    const chave = host.chamadasDe("inserir_local")[0]?.mensagem as Registro;
    expect(mensagensMudadasDesde("c1", antes + 1, antes + 2)).toEqual([{ gravados: [], removidas: [chave.key] }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(servidor.recebidas).toEqual([]);
  });

  it("a text of only blanks writes nothing", async () => {
    expect(await enviarTexto("c1", " \n\t ")).toBeNull();
    expect(host.chamadasDe("inserir_local")).toEqual([]);
  });

  const citada = {
    id: 7,
    publicId: "m7",
    senderId: "ana",
    senderName: "Ana",
    type: "TEXT",
    content: "x".repeat(130),
    deletedAt: null,
  };
  it.each<[string, () => Promise<unknown>, Registro, Registro]>([
    [
      "a reply to a stored message carries its summary, and only its id goes to the server",
      () => enviarTexto("c1", "sim", citada),
      {
        replyToMessageId: 7,
        replyTo: {
          id: 7,
          publicId: "m7",
          senderId: "ana",
          senderName: "Ana",
          type: "TEXT",
          preview: "x".repeat(120),
          deleted: false,
        },
      },
      { replyToMessageId: 7 },
    ],
    [
      "a reply to a message without public id goes without reply fields",
      () => enviarTexto("c1", "sim", { ...citada, publicId: null }),
      { replyToMessageId: null, replyTo: null },
      { replyToMessageId: null },
    ],
    [
      "send options are kept in the row and the set ones travel",
      () => enviarTexto("c1", "some", null, { expiresInSeconds: 30, silent: true, spoiler: false }),
      {
        silent: true,
        sendOptions: { expiresInSeconds: 30, silent: true },
      },
      { expiresInSeconds: 30, silent: true },
    ],
    [
      "a sticker sends its pack and id, and keeps the chosen record for display",
      () => enviarFigurinha("c1", { packId: "pk", stickerId: "ola", url: "https://x/ola.webp", emoji: "👋" }),
      {
        type: "STICKER",
        content: '{"packId":"pk","stickerId":"ola"}',
        sticker: { packId: "pk", stickerId: "ola", url: "https://x/ola.webp", emoji: "👋" },
      },
      { type: "STICKER", content: '{"packId":"pk","stickerId":"ola"}' },
    ],
    [
      "a button answer sends the button's title and ids",
      () => responderBotao("c1", { id: 9, publicId: "m9" }, { id: "b2", title: "Quero" }),
      {
        content: "Quero",
        buttonReply: { messageId: 9, buttonId: "b2" },
        meta: { buttonReply: { messageId: 9, buttonId: "b2", title: "Quero" } },
      },
      { content: "Quero", buttonReply: { messageId: 9, buttonId: "b2" } },
    ],
  ])("%s", async (_nome, enviar, naLinha, naCarga) => {
    await enviar();
    expect(host.chamadasDe("inserir_local")[0]?.mensagem).toMatchObject(naLinha);
    await vi.advanceTimersByTimeAsync(0);
    const carga = servidor.recebidas[0]?.carga as Registro;
    expect(carga).toMatchObject(naCarga);
    for (const local of ["replyTo", "sticker", "meta", "key", "sendOptions", "localStatus"]) {
      expect(carga).not.toHaveProperty(local);
    }
  });

  it("a message with an expiry disappears that many seconds after its creation", async () => {
    await enviarTexto("c1", "some", null, { expiresInSeconds: 300 });
    const { createdAt, expiresAt } = host.chamadasDe("inserir_local").map((c) => c.mensagem as Registro)[0] ?? {};
    expect(Date.parse(expiresAt as string) - Date.parse(createdAt as string)).toBe(300_000);
  });

  it("rows written within one millisecond keep their order", async () => {
    await escreverSemEnviar("a", "b", "c");
    const criadas = host.chamadasDe("inserir_local").map((c) => (c.mensagem as Registro).createdAt as string);
    expect([...criadas].sort()).toEqual(criadas);
    expect(new Set(criadas).size).toBe(3);
  });

  it("a button of a message the server has not stored sends nothing", async () => {
    expect(await responderBotao("c1", { id: null }, { id: "b", title: "T" })).toBeNull();
    expect(host.chamadasDe("inserir_local")).toEqual([]);
  });
});

describe("the loop", () => {
  it("sends rows written while a send is on its way after it, in their order, over the transport that is up", async () => {
    servidor.segurar = true;
    await escreverSemEnviar("um");
    await vi.advanceTimersByTimeAsync(0);
    await escreverSemEnviar("dois", "três");
    tempoReal.tempoRealConectado.mockReturnValue(true);
    servidor.soltar.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(enviadas()).toEqual(["um", "dois"]);
    servidor.soltar.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
    servidor.soltar.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(servidor.recebidas.map((r) => [r.via, r.carga.content])).toEqual([
      ["rest", "um"],
      ["socket", "dois"],
      ["socket", "três"],
    ]);
    expect(conteudosGuardados()).toEqual(["um", "dois", "três"]);
    expect(linhas().every((m) => m.localStatus === undefined)).toBe(true);
  });

  it("keeps three messages written offline waiting, retrying every 5 s, and sends them in order on connection", async () => {
    servidor.desfechos = ["rede", "rede"];
    await escreverSemEnviar("a", "b", "c");
    await vi.advanceTimersByTimeAsync(0);
    // Each attempt stops at the first row: the later ones never overtake it.
    expect(enviadas()).toEqual(["a"]);
    expect(linhas().map((m) => m.localStatus)).toEqual(["PENDING", "PENDING", "PENDING"]);
    await vi.advanceTimersByTimeAsync(4999);
    expect(enviadas()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(enviadas()).toEqual(["a", "a"]);
    tempoReal.tempoRealConectado.mockReturnValue(true);
    await esvaziarCaixaDeSaida();
    expect(servidor.recebidas.slice(2).map((r) => [r.via, r.carga.content])).toEqual([
      ["socket", "a"],
      ["socket", "b"],
      ["socket", "c"],
    ]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(servidor.recebidas).toHaveLength(5);
  });

  it.each<[string, Desfecho, boolean]>([
    ["a REST refusal NOT_A_MEMBER 403", { status: 403, code: "NOT_A_MEMBER" }, false],
    ["an acknowledgement refusing with BLOCKED", { status: 0, code: "BLOCKED" }, true],
    ["a validation refusal 400", { status: 400, code: "VALIDATION_ERROR" }, false],
    [
      "a slow-mode reason without a usable wait",
      { status: 400, code: "VALIDATION_ERROR", details: { reason: "SLOW_MODE", retryIn: "logo" } },
      false,
    ],
  ])("%s fails that row for good and still sends the next", async (_nome, desfecho, socket) => {
    tempoReal.tempoRealConectado.mockReturnValue(socket);
    servidor.desfechos = [desfecho];
    const [primeira, segunda] = await escreverSemEnviar("a", "b");
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(primeira as string).localStatus).toBe("FAILED");
    expect(linha(segunda as string)).toMatchObject({ id: 100, content: "b" });
    // A failed row waits for the user: later loops skip it.
    await enviarTexto("c1", "c");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(enviadas()).toEqual(["a", "b", "c"]);
  });

  it.each<[string, Desfecho, boolean]>([
    ["an acknowledgement refusing with RATE_LIMITED", { status: 0, code: "RATE_LIMITED" }, true],
    ["a 500", { status: 500, code: "INTERNAL" }, false],
    ["a 401 the renewal could not mend", { status: 401, code: "TOKEN_EXPIRED" }, false],
    [
      "a slow-mode reason without a usable wait, rate limited",
      { status: 429, code: "RATE_LIMITED", details: { reason: "SLOW_MODE" } },
      false,
    ],
    ["a lost connection", "rede", true],
    ["an answer lost after the server stored it", "perdida", true],
  ])("%s keeps the row pending and tries again 5 s later", async (_nome, desfecho, socket) => {
    tempoReal.tempoRealConectado.mockReturnValue(socket);
    servidor.desfechos = [desfecho];
    if (typeof desfecho === "object" && desfecho.code === "TOKEN_EXPIRED") {
      // The renewal is refused by the server without ending the session: the send stays transient.
      const antes = rest.responder;
      rest.responder = (p) => (caminho(p) === "/v1/auth/refresh" ? { status: 500 } : antes(p));
    }
    const [chave] = await escreverSemEnviar("a", "b");
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave as string).localStatus).toBe("PENDING");
    expect(enviadas()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(4999);
    expect(enviadas()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(enviadas()).toEqual(["a", "a", "b"]);
    const [primeiro, segundo] = servidor.recebidas;
    expect(segundo?.carga.clientMessageId).toBe(primeiro?.carga.clientMessageId);
    expect(conteudosGuardados()).toEqual(["a", "b"]);
  });

  it("holds every waiting row through a slow-mode wait of 12 s and starts again 12.3 s after the refusal", async () => {
    servidor.desfechos = [{ status: 429, code: "RATE_LIMITED", details: { reason: "SLOW_MODE", retryIn: 12 } }];
    await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(enviadas()).toEqual(["a"]);
    // Another conversation's message waits too, and starting the loop does not pass the gate.
    await vi.advanceTimersByTimeAsync(5000);
    await enviarTexto("c2", "b");
    await vi.advanceTimersByTimeAsync(7249);
    await esvaziarCaixaDeSaida();
    expect(enviadas()).toEqual(["a"]);
    expect(linhas().map((m) => m.localStatus)).toEqual(["PENDING", "PENDING"]);
    await vi.advanceTimersByTimeAsync(50);
    expect(enviadas()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(enviadas()).toEqual(["a", "a", "b"]);
  });

  it("counts a failing ingest of the accepted copy as transient, and the resend is stored once", async () => {
    host.recusas.set("ingerir", "database is locked");
    const [chave] = await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave as string).localStatus).toBe("PENDING");
    host.recusas.delete("ingerir");
    await vi.advanceTimersByTimeAsync(5000);
    expect(enviadas()).toEqual(["a", "a"]);
    expect(servidor.guardadas.size).toBe(1);
    expect(linha(chave as string)).toMatchObject({ id: 100 });
  });

  it("sends again, with the same id, a row a closed app left sending; failed rows stay", async () => {
    const base = { conversationId: "c1", senderId: "eu", type: "TEXT", replyToMessageId: null, id: null };
    host.mensagens.set("eu:x1", {
      ...base,
      key: "eu:x1",
      clientMessageId: "x1",
      content: "velha",
      localStatus: "SENDING",
      createdAt: "2026-05-04T11:00:00.000Z",
    });
    host.mensagens.set("eu:x2", {
      ...base,
      key: "eu:x2",
      clientMessageId: "x2",
      content: "recusada",
      localStatus: "FAILED",
      createdAt: "2026-05-04T11:00:01.000Z",
    });
    host.mensagens.set("eu:x3", {
      ...base,
      key: "eu:x3",
      clientMessageId: "x3",
      content: "esperando",
      localStatus: "PENDING",
      createdAt: "2026-05-04T11:00:02.000Z",
    });
    await esvaziarCaixaDeSaida();
    expect(servidor.recebidas.map((r) => r.carga.clientMessageId)).toEqual(["x1", "x3"]);
    expect(linha("eu:x2").localStatus).toBe("FAILED");
  });

  it("sends a row written after everything went without reading the queue back, and reads it while another waits", async () => {
    await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    const lidas = host.chamadasDe("pendentes").length;
    await escreverSemEnviar("b");
    await vi.advanceTimersByTimeAsync(0);
    expect(host.chamadasDe("pendentes")).toHaveLength(lidas);
    servidor.desfechos.push("rede");
    await escreverSemEnviar("c");
    await vi.advanceTimersByTimeAsync(0);
    // "c" waits for its retry: "d" must not overtake it.
    await escreverSemEnviar("d");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(host.chamadasDe("pendentes").length).toBeGreaterThan(lidas);
    expect(conteudosGuardados()).toEqual(["a", "b", "c", "d"]);
  });

  it("runs one loop at a time: starts during a pass become one more pass", async () => {
    servidor.segurar = true;
    await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    await Promise.all([esvaziarCaixaDeSaida(), esvaziarCaixaDeSaida(), esvaziarCaixaDeSaida()]);
    servidor.soltar.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.chamadasDe("pendentes")).toHaveLength(2);
    expect(enviadas()).toEqual(["a"]);
  });

  it("stops at sign-out: no retry timer fires and a pass in flight sends nothing more", async () => {
    servidor.desfechos = ["rede"];
    await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    pararCaixaDeSaida();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(enviadas()).toEqual(["a"]);

    servidor.segurar = true;
    await escreverSemEnviar("b");
    await vi.advanceTimersByTimeAsync(0);
    pararCaixaDeSaida();
    servidor.soltar.shift()?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(enviadas()).toEqual(["a", "a"]);
    expect(servidor.recebidas).toHaveLength(2);
  });
});

describe("failed rows", () => {
  it("tentarDeNovo puts a failed row back in the queue and sends it", async () => {
    servidor.desfechos = [{ status: 403, code: "FORBIDDEN" }];
    const [chave] = await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave as string).localStatus).toBe("FAILED");
    const versao = estadoCliente.get().versaoConversas;
    await tentarDeNovo(chave as string);
    expect(estadoCliente.get().versaoConversas).toBeGreaterThan(versao);
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave as string)).toMatchObject({ id: 100 });
  });

  it("descartar removes the row, and a photo's prepared file with it", async () => {
    servidor.desfechos = [{ status: 403, code: "FORBIDDEN" }];
    rest.responder = (p) => {
      if (caminho(p) === "/v1/media/presign")
        return { status: 200, body: { uploadUrl: "http://s/u", method: "PUT", headers: {}, uploadId: "up1" } };
      if (caminho(p) === "/v1/media/complete") return { status: 200, body: { attachmentId: "at1" } };
      return responderRest(p);
    };
    const foto = {
      localId: "loc1",
      type: "IMAGE" as const,
      nome: "praia.jpg",
      mime: "image/jpeg",
      tamanho: 10,
      width: 4,
      height: 3,
      durationMs: null,
      miniatura: 0,
    };
    const chave = (await enviarArquivos("c1", "IMAGE", [foto], " ", null)) as string;
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave).localStatus).toBe("FAILED");
    await descartar(chave);
    expect(host.mensagens.has(chave)).toBe(false);
    expect(host.chamadasDe("midia_apagar")).toEqual([{ ids: ["loc1"] }]);
  });

  it("leave a message the server already has alone", async () => {
    const [chave] = await escreverSemEnviar("a");
    await vi.advanceTimersByTimeAsync(0);
    await descartar(chave as string);
    await tentarDeNovo(chave as string);
    expect(linha(chave as string)).toMatchObject({ id: 100 });
    expect(host.chamadasDe("remover_local")).toEqual([]);
  });
});

describe("files", () => {
  const arquivo = (n: number) => ({
    localId: `loc${n}`,
    type: "IMAGE" as const,
    nome: `f${n}.png`,
    mime: "image/png",
    tamanho: 100 + n,
    width: 10,
    height: 10,
    durationMs: null,
    miniatura: 0,
  });

  it("are uploaded before the send, resume after the last completed file, and are adopted under the server's ids", async () => {
    let envios = 0;
    rest.responder = (p) => {
      const rota = caminho(p);
      if (rota === "/v1/media/presign") {
        const { fileName } = JSON.parse(p.body ?? "{}");
        return {
          status: 200,
          body: {
            uploadUrl: `http://s/${fileName}`,
            method: "PUT",
            headers: { "Content-Type": "image/png" },
            uploadId: `up-${fileName}`,
          },
        };
      }
      if (rota === "/v1/media/complete") {
        envios += 1;
        if (envios === 2) return { status: 503 };
        const { uploadId } = JSON.parse(p.body ?? "{}");
        return { status: 200, body: { attachmentId: `at-${uploadId}` } };
      }
      return responderRest(p);
    };
    const chave = (await enviarArquivos("c1", "IMAGE", [arquivo(1), arquivo(2), arquivo(3)], " olha ", null)) as string;
    expect(host.chamadasDe("inserir_local")[0]?.mensagem).toMatchObject({
      type: "IMAGE",
      content: "olha",
      attachments: [
        { id: "loc1", fileName: "f1.png", mimeType: "image/png", fileSize: 101, url: "", thumbnailUrl: null },
        {},
        {},
      ],
      envio: { attachmentIds: [null, null, null] },
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(servidor.recebidas).toEqual([]);
    expect(linha(chave)).toMatchObject({
      localStatus: "PENDING",
      envio: { attachmentIds: ["at-up-f1.png", null, null] },
    });
    rest.pedidos = [];
    await vi.advanceTimersByTimeAsync(5000);
    const presignados = rest.pedidos
      .filter((p) => caminho(p) === "/v1/media/presign")
      .map((p) => JSON.parse(p.body ?? "").fileName);
    expect(presignados).toEqual(["f2.png", "f3.png"]);
    expect(servidor.recebidas[0]?.carga.attachmentIds).toEqual(["at-up-f1.png", "at-up-f2.png", "at-up-f3.png"]);
    expect(host.chamadasDe("midia_adotar")).toEqual(
      [1, 2, 3].map((n) => ({ de: `loc${n}`, para: `at-up-f${n}.png`, mime: "image/png" })),
    );
  });

  it("a video's thumbnail goes with it, and a thumbnail that fails to go leaves the video without one", async () => {
    const concluidos: Registro[] = [];
    let presigns = 0;
    rest.responder = (p) => {
      if (caminho(p) === "/v1/media/presign") {
        presigns += 1;
        // The second video's thumbnail cannot be presigned.
        if (presigns === 4) return { status: 503 };
        return {
          status: 200,
          body: { uploadUrl: `http://s/${presigns}`, method: "PUT", headers: {}, uploadId: `up${presigns}` },
        };
      }
      if (caminho(p) === "/v1/media/complete") {
        concluidos.push(JSON.parse(p.body ?? "{}"));
        return { status: 200, body: { attachmentId: `at${concluidos.length}` } };
      }
      return responderRest(p);
    };
    const video = { ...arquivo(1), type: "VIDEO" as const, mime: "video/mp4", durationMs: 2000, miniatura: 500 };
    await enviarArquivos("c1", "VIDEO", [video, { ...video, localId: "loc2" }], "", null);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.chamadasDe("midia_subir").map((c) => [c.id, c.miniatura, c.url])).toEqual([
      ["loc1", false, "http://s/1"],
      ["loc1", true, "http://s/2"],
      ["loc2", false, "http://s/3"],
    ]);
    expect(concluidos).toEqual([
      { uploadId: "up1", width: 10, height: 10, durationMs: 2000, thumbnailUploadId: "up2" },
      { uploadId: "up3", width: 10, height: 10, durationMs: 2000 },
    ]);
    expect(servidor.recebidas[0]?.carga).toMatchObject({ type: "VIDEO", content: null, attachmentIds: ["at1", "at2"] });
  });

  it("an upload the host cannot send keeps the message waiting, as a network failure", async () => {
    rest.responder = (p) =>
      caminho(p) === "/v1/media/presign"
        ? { status: 200, body: { uploadUrl: "http://s/u", method: "PUT", headers: {}, uploadId: "up1" } }
        : responderRest(p);
    host.recusas.set("midia_subir", "Sem conexão para enviar o arquivo.");
    const chave = (await enviarArquivos("c1", "IMAGE", [arquivo(1)], "", null)) as string;
    await vi.advanceTimersByTimeAsync(0);
    expect(linha(chave).localStatus).toBe("PENDING");
    expect(servidor.recebidas).toEqual([]);
  });

  it.each(["O arquivo não está mais neste computador.", "Arquivo inválido"])(
    "a prepared file the host answers %j for fails its row for good, and later messages still go",
    async (texto) => {
      rest.responder = (p) =>
        caminho(p) === "/v1/media/presign"
          ? { status: 200, body: { uploadUrl: "http://s/u", method: "PUT", headers: {}, uploadId: "up1" } }
          : responderRest(p);
      host.recusas.set("midia_subir", texto);
      const chave = (await enviarArquivos("c1", "IMAGE", [arquivo(1)], "", null)) as string;
      await vi.advanceTimersByTimeAsync(0);
      expect(linha(chave).localStatus).toBe("FAILED");
      await escreverSemEnviar("depois");
      await vi.advanceTimersByTimeAsync(0);
      expect(enviadas()).toEqual(["depois"]);
    },
  );

  it("send a view-once photo without caption and delete its prepared file once accepted", async () => {
    rest.responder = (p) => {
      if (caminho(p) === "/v1/media/presign")
        return { status: 200, body: { uploadUrl: "http://s/u", method: "PUT", headers: {}, uploadId: "up1" } };
      if (caminho(p) === "/v1/media/complete") return { status: 200, body: { attachmentId: "at1" } };
      return responderRest(p);
    };
    await enviarArquivos("c1", "IMAGE", [arquivo(1)], "legenda", null, { viewOnce: true });
    expect(host.chamadasDe("inserir_local")[0]?.mensagem).toMatchObject({
      content: null,
      viewOnce: true,
      viewOnceOpenedBy: [],
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(servidor.recebidas[0]?.carga).toMatchObject({ content: null, viewOnce: true, attachmentIds: ["at1"] });
    expect(host.chamadasDe("midia_apagar")).toEqual([{ ids: ["loc1"] }]);
  });
});
