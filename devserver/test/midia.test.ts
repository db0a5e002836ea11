import { spawnSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { ServidorAtivo } from "../src/servidor.js";
import { abrirArquivo, baixarArquivo, Cliente, esperar, ID_DE_MIDIA, parear, type Entrada, usarServidor } from "./apoio.js";
import { achar, elementos, ID, inteiro, real } from "./ebml.js";

// The GStreamer tools are not part of the setup; with them, the sample video is also decoded.
const existeGst = spawnSync("gst-launch-1.0", ["--version"]).status === 0;

let s: ServidorAtivo;
let c: Cliente;
usarServidor((ativo) => ({ s, c } = ativo));

const FOTO = Buffer.from("89504e470d0a1a0a0000000d4948445200000001000000010806000000", "hex");

async function subir(e: Entrada, bytes: Buffer, extra: Record<string, unknown> = {}) {
  const pre = await e.cliente.post("/v1/media/presign", {
    purpose: "attachment", type: "IMAGE", fileName: "foto.png", mimeType: "image/png", fileSize: bytes.length, ...extra,
  });
  expect(pre.status).toBe(200);
  expect(pre.corpo).toMatchObject({ method: "PUT", headers: { "Content-Type": extra.mimeType ?? "image/png" }, uploadId: expect.any(String) });
  const put = await fetch(pre.corpo.uploadUrl, { method: pre.corpo.method, headers: pre.corpo.headers, body: bytes });
  expect(put.status).toBe(200);
  return pre.corpo;
}

async function mandarFoto(e: Entrada, extra: Record<string, unknown> = {}) {
  const pre = await subir(e, FOTO);
  const fim = await e.cliente.post("/v1/media/complete", { uploadId: pre.uploadId, width: 1, height: 1, durationMs: null });
  expect(fim.status).toBe(200);
  const envio = await e.cliente.post("/v1/conversations/dm_ana_bruno/messages", {
    clientMessageId: randomUUID(), type: "IMAGE", content: null, replyToMessageId: null, attachmentIds: [fim.corpo.attachmentId], ...extra,
  });
  expect(envio.status).toBe(200);
  return envio.corpo.message;
}

describe("mídia por endereços assinados", () => {
  it("sobe, conclui, manda e baixa a mesma sequência de bytes", async () => {
    const ana = await parear(s.origem);
    const m = await mandarFoto(ana);
    expect(m.attachments).toEqual([expect.objectContaining({ type: "IMAGE", fileName: "foto.png", mimeType: "image/png", fileSize: FOTO.length, width: 1, height: 1 })]);
    const baixado = await fetch(m.attachments[0].url);
    expect(baixado.status).toBe(200);
    expect(baixado.headers.get("content-type")).toBe("image/png");
    expect(Buffer.from(await baixado.arrayBuffer())).toEqual(FOTO);
  });

  it.each([
    ["bytes=2-5", 206, [2, 6]],
    ["bytes=10-", 206, [10, 29]],
    ["bytes=-4", 206, [25, 29]],
    ["bytes=40-50", 416, null],
  ])("serve a faixa %s", async (faixa, status, corte) => {
    const ana = await parear(s.origem);
    const m = await mandarFoto(ana);
    const r = await fetch(m.attachments[0].url, { headers: { Range: faixa } });
    expect(r.status).toBe(status);
    if (corte) expect(Buffer.from(await r.arrayBuffer())).toEqual(FOTO.subarray(corte[0], corte[1]));
  });

  it("um áudio falado pela API de controle sem bytes vem como som de verdade", async () => {
    const ana = await parear(s.origem);
    const m = await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", type: "AUDIO", attachments: [{ type: "AUDIO" }] });
    const [anexo] = m.corpo.attachments;
    expect(anexo).toMatchObject({ type: "AUDIO", mimeType: "audio/wav", durationMs: 2000 });
    const bytes = Buffer.from(await (await fetch(anexo.url)).arrayBuffer());
    expect(bytes.length).toBe(anexo.fileSize);
    expect([bytes.toString("ascii", 0, 4), bytes.toString("ascii", 8, 12)]).toEqual(["RIFF", "WAVE"]);
    expect((await ana.cliente.get("/v1/conversations/dm_ana_bruno/messages?limit=1")).corpo.messages[0].attachments[0].mimeType).toBe("audio/wav");
  });

  it("dá miniatura ao vídeo quando ela vem junto", async () => {
    const ana = await parear(s.origem);
    const video = await subir(ana, Buffer.from("fake mp4"), { type: "VIDEO", fileName: "v.mp4", mimeType: "video/mp4" });
    const mini = await subir(ana, FOTO, { purpose: "thumbnail", type: "IMAGE", fileName: "miniatura.jpg", mimeType: "image/jpeg" });
    const fim = await ana.cliente.post("/v1/media/complete", { uploadId: video.uploadId, width: 640, height: 360, durationMs: 5000, thumbnailUploadId: mini.uploadId });
    expect(fim.corpo.attachment).toMatchObject({ type: "VIDEO", durationMs: 5000, thumbnailUrl: expect.stringContaining("/armazenamento/objetos/") });
    expect(Buffer.from(await (await fetch(fim.corpo.attachment.thumbnailUrl)).arrayBuffer())).toEqual(FOTO);
  });

  it("faz o endereço de download vencer e o cliente buscar um novo", async () => {
    await c.dev("POST", "/config", { midiaSegundos: 1 });
    const ana = await parear(s.origem);
    const m = await mandarFoto(ana);
    await esperar(2100);
    const vencido = await fetch(m.attachments[0].url);
    expect(vencido.status).toBe(403);
    const pagina = await ana.cliente.get(`/v1/conversations/dm_ana_bruno/messages?around=${m.id}&limit=50`);
    const fresco = pagina.corpo.messages.find((x: any) => x.id === m.id).attachments[0].url;
    expect((await fetch(fresco)).status).toBe(200);
  });

  it.each([
    ["assinatura trocada", (u: string) => u.replace(/assinatura=[^&]+/, "assinatura=AAAA")],
    ["prazo esticado", (u: string) => u.replace(/expira=\d+/, "expira=9999999999")],
    ["outro objeto", (u: string) => u.replace(/objetos\/[^?]+/, "objetos/obj_outro")],
  ])("recusa download com %s", async (_, mexer) => {
    const ana = await parear(s.origem);
    const m = await mandarFoto(ana);
    expect((await fetch(mexer(m.attachments[0].url))).status).toBe(403);
  });

  it("recusa upload maior que o declarado, limite do tipo e conclusão antes do upload", async () => {
    const ana = await parear(s.origem);
    const pre = (await ana.cliente.post("/v1/media/presign", { purpose: "attachment", type: "IMAGE", fileName: "a.png", mimeType: "image/png", fileSize: 4 })).corpo;
    expect((await ana.cliente.post("/v1/media/complete", { uploadId: pre.uploadId })).corpo.error.code).toBe("VALIDATION_ERROR");
    const grande = await fetch(pre.uploadUrl, { method: "PUT", headers: pre.headers, body: Buffer.alloc(5000) }).catch(() => null);
    expect(grande === null || grande.status === 413).toBe(true);
    const limite = await ana.cliente.post("/v1/media/presign", { purpose: "attachment", type: "IMAGE", fileName: "a.png", mimeType: "image/png", fileSize: 25 * 1024 * 1024 });
    expect(limite.corpo.error.code).toBe("VALIDATION_ERROR");
  });

  it("não deixa usar o anexo de outra pessoa nem o mesmo anexo duas vezes", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const pre = await subir(ana, FOTO);
    const id = (await ana.cliente.post("/v1/media/complete", { uploadId: pre.uploadId })).corpo.attachmentId;
    const envio = (quem: Entrada) => quem.cliente.post("/v1/conversations/dm_ana_bruno/messages", { clientMessageId: randomUUID(), type: "IMAGE", attachmentIds: [id] });
    expect((await envio(bruno)).corpo.error.code).toBe("VALIDATION_ERROR");
    expect((await envio(ana)).status).toBe(200);
    expect((await envio(ana)).corpo.error.code).toBe("VALIDATION_ERROR");
  });
});

describe("visualização única", () => {
  it("abre uma vez com endereço utilizável e recusa a segunda com ALREADY_OPENED", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const m = await mandarFoto(ana, { viewOnce: true });
    expect(m).toMatchObject({ viewOnce: true, viewOnceOpenedBy: [], content: null });
    expect(m.attachments[0].url).toBe("");

    const aberta = await bruno.cliente.post(`/v1/messages/${m.publicId}/open`, {});
    expect(aberta.status).toBe(200);
    expect(aberta.corpo.message.viewOnceOpenedBy).toEqual(["u-bruno"]);
    expect((await fetch(aberta.corpo.attachments[0].url)).status).toBe(200);

    const segunda = await bruno.cliente.post(`/v1/messages/${m.publicId}/open`, {});
    expect(segunda.status).toBe(403);
    expect(segunda.corpo.error.details.reason).toBe("ALREADY_OPENED");
  });

  it("diz EXPIRED quando a mídia passou do prazo", async () => {
    const ana = await parear(s.origem);
    const bruno = await parear(s.origem, "u-bruno", "pc-bruno");
    const m = await mandarFoto(ana, { viewOnce: true });
    await c.dev("POST", "/config", { visualizacaoUnicaDias: 0 });
    const r = await bruno.cliente.post(`/v1/messages/${m.publicId}/open`, {});
    expect(r.corpo.error.details.reason).toBe("EXPIRED");
  });
});

describe("anexos que o computador guarda", () => {
  const anexosDe = (mensagens: any[]) => mensagens.flatMap((m) => m.attachments ?? []);

  it("dá a todo anexo, venha de onde vier, um id que o cache de mídia aceita", async () => {
    const ana = await parear(s.origem);
    const subida = (await ana.cliente.post("/v1/media/complete", { uploadId: (await subir(ana, FOTO)).uploadId })).corpo.attachment;
    const faladas = await Promise.all(
      [{ type: "IMAGE" }, { type: "VIDEO" }, { type: "AUDIO" }, { type: "DOCUMENT" }, { type: "IMAGE", base64: FOTO.toString("base64") }]
        .map((a) => c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", attachments: [a] })),
    );
    await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", attachments: [{ type: "IMAGE" }], soNoCelular: true });
    const envio = await c.dev("POST", "/celular/historico", { sessionId: ana.auth.sessionId });
    const doArquivo = anexosDe((await abrirArquivo(await baixarArquivo(ana, envio.corpo.transferId), ana.chave)).messages);

    const todos = [subida, ...anexosDe(faladas.map((r) => r.corpo)), ...doArquivo];
    expect(todos).toHaveLength(1 + 5 + 6);
    expect(todos.map((a) => a.id).filter((id) => !ID_DE_MIDIA.test(id))).toEqual([]);
    expect(new Set(todos.map((a) => a.id)).size).toBe(6 + 1);
  });

  it("faz de um vídeo sem bytes um WebM VP8 de verdade, com tamanho, duração e miniatura do próprio arquivo", async () => {
    await parear(s.origem);
    const pedido = { type: "VIDEO", fileName: "v.mp4", mimeType: "video/mp4", width: 1920, height: 1080, durationMs: 60_000 };
    const [a] = (await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", attachments: [pedido] })).corpo.attachments;
    expect(a).toMatchObject({ type: "VIDEO", mimeType: "video/webm", width: 160, height: 120, durationMs: 2000 });
    const r = await fetch(a.url);
    expect(r.headers.get("content-type")).toBe("video/webm");
    const bytes = Buffer.from(await r.arrayBuffer());
    expect(bytes.length).toBe(a.fileSize);
    expect(bytes.length).toBeLessThan(32 * 1024);

    expect(achar(bytes, ID.ebml, ID.docType)?.toString("ascii")).toBe("webm");
    const segmento = achar(bytes, ID.segmento)!;
    expect(achar(segmento, ID.faixas, ID.faixa, ID.codec)?.toString("ascii")).toBe("V_VP8");
    expect(inteiro(achar(segmento, ID.faixas, ID.faixa, ID.video, ID.largura))).toBe(a.width);
    expect(inteiro(achar(segmento, ID.faixas, ID.faixa, ID.video, ID.altura))).toBe(a.height);
    const escala = inteiro(achar(segmento, ID.info, ID.escalaDeTempo)) ?? 1_000_000;
    expect(Math.round((real(achar(segmento, ID.info, ID.duracao))! * escala) / 1e6)).toBe(a.durationMs);
    // More than one key frame, so a player can seek into the clip.
    const chaves = elementos(segmento).filter((e) => e.id === ID.grupo)
      .flatMap((g) => elementos(g.dados).filter((e) => e.id === ID.blocoSimples))
      .filter((b) => b.dados[3] & 0x80);
    expect(chaves.length).toBeGreaterThan(1);

    const mini = Buffer.from(await (await fetch(a.thumbnailUrl)).arrayBuffer());
    expect(mini.subarray(1, 4).toString("ascii")).toBe("PNG");
    expect([mini.readUInt32BE(16), mini.readUInt32BE(20)]).toEqual([a.width, a.height]);
  });

  it.runIf(existeGst)("o vídeo gerado toca no GStreamer que o WebKitGTK usa", async () => {
    await parear(s.origem);
    const [a] = (await c.dev("POST", "/mensagens", { de: "u-bruno", conversationId: "dm_ana_bruno", attachments: [{ type: "VIDEO" }] })).corpo.attachments;
    const arquivo = join(mkdtempSync(join(tmpdir(), "video-")), "v.webm");
    writeFileSync(arquivo, Buffer.from(await (await fetch(a.url)).arrayBuffer()));
    const r = spawnSync("gst-launch-1.0", ["-q", "filesrc", `location=${arquivo}`, "!", "matroskademux", "!", "vp8dec", "!", "fakesink"]);
    expect(r.status, r.stderr.toString()).toBe(0);
  });
});
