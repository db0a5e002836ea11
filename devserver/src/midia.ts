// Media through pre-signed addresses: presign hands out a PUT address on the server's own object storage,
// complete turns an upload into an attachment, and attachment records carry signed download addresses
// that expire (the client refetches the records for fresh ones).
import { randomUUID } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { ErroApi, erro } from "./erros.js";
import { novoId, type Upload } from "./estado.js";
import { lerBytes } from "./http.js";
import type { Nucleo } from "./nucleo.js";
import { anexoRegistro } from "./registros.js";
import type { Anexo } from "./tipos.js";

const MIB = 1024 * 1024;
export const LIMITES: Record<string, number> = { IMAGE: 20 * MIB, VIDEO: 200 * MIB, DOCUMENT: 100 * MIB, AUDIO: 100 * MIB };
const MIME = /^[A-Za-z0-9][\w.+-]*\/[\w.+-]+$/;

export function guardarObjeto(n: Nucleo, bytes: Buffer, mimeType: string): string {
  const id = novoId("obj", 12);
  n.estado.objetos.set(id, { bytes, mimeType });
  return id;
}

/** The desktop caches media under the attachment's id and takes only hex digits and "-" there, so ids are UUIDs. */
export function novoIdDeAnexo(): string {
  return randomUUID();
}

export function presign(n: Nucleo, userId: string, corpo: any) {
  const purpose = corpo?.purpose;
  if (purpose !== "attachment" && purpose !== "thumbnail") throw erro.validacao("purpose inválido", { field: "purpose" });
  const tipo = corpo?.type;
  if (typeof tipo !== "string" || !(tipo in LIMITES)) throw erro.validacao("type inválido", { field: "type" });
  if (purpose === "thumbnail" && tipo !== "IMAGE") throw erro.validacao("Miniatura é sempre IMAGE", { field: "type" });
  const mime = corpo?.mimeType;
  if (typeof mime !== "string" || !MIME.test(mime)) throw erro.validacao("mimeType inválido", { field: "mimeType" });
  const tamanho = corpo?.fileSize;
  if (typeof tamanho !== "number" || !Number.isInteger(tamanho) || tamanho < 1) throw erro.validacao("fileSize inválido", { field: "fileSize" });
  if (tamanho > LIMITES[tipo]) throw erro.validacao("Arquivo grande demais", { field: "fileSize", max: LIMITES[tipo] });
  const nome = corpo?.fileName;
  if (nome !== undefined && nome !== null && (typeof nome !== "string" || nome.length > 255)) {
    throw erro.validacao("fileName inválido", { field: "fileName" });
  }
  const u: Upload = {
    id: novoId("up"),
    ownerId: userId,
    purpose,
    type: tipo,
    fileName: nome ?? null,
    mimeType: mime,
    fileSize: tamanho,
    objetoId: novoId("obj", 12),
    expiresAt: Date.now() + n.config.uploadSegundos * 1000,
    recebido: false,
    completo: false,
  };
  n.estado.uploads.set(u.id, u);
  return {
    uploadId: u.id,
    uploadUrl: n.assinador.endereco(n.origem, `/armazenamento/envios/${u.id}`, n.config.uploadSegundos),
    method: "PUT",
    headers: { "Content-Type": mime },
    expiresAt: new Date(u.expiresAt).toISOString(),
  };
}

function inteiroOuNulo(v: unknown, campo: string): number | null {
  if (v === undefined || v === null) return null;
  if (typeof v !== "number" || !Number.isInteger(v) || v < 0) throw erro.validacao(`${campo} inválido`, { field: campo });
  return v;
}

function uploadRecebido(n: Nucleo, userId: string, id: unknown, campo: string): Upload {
  const u = typeof id === "string" ? n.estado.uploads.get(id) : undefined;
  if (!u || u.ownerId !== userId) throw erro.validacao("Upload desconhecido", { field: campo });
  if (!u.recebido) throw erro.validacao("O arquivo ainda não foi enviado", { field: campo });
  if (u.completo) throw erro.validacao("Upload já concluído", { field: campo });
  return u;
}

export function concluir(n: Nucleo, userId: string, corpo: any) {
  const u = uploadRecebido(n, userId, corpo?.uploadId, "uploadId");
  if (u.purpose !== "attachment") throw erro.validacao("Upload não é de anexo", { field: "uploadId" });
  let miniatura: Upload | null = null;
  if (corpo?.thumbnailUploadId !== undefined && corpo.thumbnailUploadId !== null) {
    miniatura = uploadRecebido(n, userId, corpo.thumbnailUploadId, "thumbnailUploadId");
    if (miniatura.purpose !== "thumbnail") throw erro.validacao("Upload não é de miniatura", { field: "thumbnailUploadId" });
  }
  const a: Anexo = {
    id: novoIdDeAnexo(),
    ownerId: userId,
    type: u.type,
    fileName: u.fileName,
    mimeType: u.mimeType,
    fileSize: n.estado.objetos.get(u.objetoId)?.bytes.length ?? 0,
    width: inteiroOuNulo(corpo?.width, "width"),
    height: inteiroOuNulo(corpo?.height, "height"),
    durationMs: inteiroOuNulo(corpo?.durationMs, "durationMs"),
    waveform: null,
    objetoId: u.objetoId,
    miniaturaObjetoId: miniatura?.objetoId ?? null,
  };
  u.completo = true;
  if (miniatura) miniatura.completo = true;
  n.estado.anexos.set(a.id, a);
  return { attachmentId: a.id, attachment: anexoRegistro(n, a) };
}

/** The storage side: PUT of an upload and GET of an object, both on signed addresses only. */
export async function tratarArmazenamento(n: Nucleo, req: IncomingMessage, res: ServerResponse): Promise<boolean> {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const envio = /^\/armazenamento\/envios\/([\w-]+)$/.exec(url.pathname);
  const objeto = /^\/armazenamento\/objetos\/([\w-]+)$/.exec(url.pathname);
  if (!envio && !objeto) return false;
  try {
    n.assinador.conferir(url.pathname, url.searchParams);
    if (envio) {
      if (req.method !== "PUT") throw new ErroApi(405, "METHOD_NOT_ALLOWED", "Use PUT");
      const u = n.estado.uploads.get(envio[1]);
      if (!u || u.completo) throw erro.naoEncontrado("Upload desconhecido");
      const bytes = await lerBytes(req, u.fileSize);
      if (bytes.length === 0) throw erro.validacao("Corpo vazio");
      n.estado.objetos.set(u.objetoId, { bytes, mimeType: u.mimeType });
      u.recebido = true;
      res.writeHead(200, { ETag: `"${u.objetoId}"`, "Content-Length": 0 });
      res.end();
    } else {
      if (req.method !== "GET" && req.method !== "HEAD") throw new ErroApi(405, "METHOD_NOT_ALLOWED", "Use GET");
      const o = n.estado.objetos.get(objeto![1]);
      if (!o) throw erro.naoEncontrado("Objeto não existe");
      const base = { "Content-Type": o.mimeType, "Accept-Ranges": "bytes", "Cache-Control": "private, max-age=60" };
      // Media elements that play straight from the address ask for byte ranges.
      const faixa = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? "");
      if (faixa && (faixa[1] !== "" || faixa[2] !== "")) {
        const total = o.bytes.length;
        let inicio = faixa[1] === "" ? Math.max(0, total - Number(faixa[2])) : Number(faixa[1]);
        let fim = faixa[1] === "" || faixa[2] === "" ? total - 1 : Math.min(Number(faixa[2]), total - 1);
        if (inicio >= total || inicio > fim) {
          res.writeHead(416, { "Content-Range": `bytes */${total}` });
          res.end();
          return true;
        }
        inicio = Math.max(0, inicio);
        fim = Math.max(inicio, fim);
        res.writeHead(206, { ...base, "Content-Range": `bytes ${inicio}-${fim}/${total}`, "Content-Length": fim - inicio + 1 });
        res.end(req.method === "HEAD" ? undefined : o.bytes.subarray(inicio, fim + 1));
        return true;
      }
      res.writeHead(200, { ...base, "Content-Length": o.bytes.length });
      res.end(req.method === "HEAD" ? undefined : o.bytes);
    }
  } catch (e) {
    const f = e instanceof ErroApi ? e : new ErroApi(500, "INTERNAL", "Erro interno");
    if (!res.headersSent) {
      res.writeHead(f.status, { "Content-Type": "application/json" });
      res.end(JSON.stringify(f.corpo()));
    }
  }
  return true;
}
