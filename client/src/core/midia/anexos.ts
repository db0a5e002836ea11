// The outbox's side of sending files: the attachment entries a new row shows from the media cache, the uploads that
// run just before the row is sent (each recorded in the row, so a resend resumes after the last completed file), and
// the move of the prepared files under the server's attachment ids once the message is accepted.
import { inserirLocal, midiaAdotar, midiaApagar, midiaSubir } from "../../host/comandos";
import type { Mensagem, Registro } from "../../registros";
import { diagnosticarEm } from "../comum/diagnostico";
import { ApiError, api, type PedidoDePresign } from "../conexao/api";

/** A file copied into the media cache under a provisional id, ready to be sent. */
export interface ArquivoPreparado {
  localId: string;
  type: "IMAGE" | "VIDEO" | "DOCUMENT";
  nome: string;
  mime: string;
  tamanho: number;
  width: number | null;
  height: number | null;
  durationMs: number | null;
  /** Byte size of the video thumbnail in the cache; 0 when none. */
  miniatura: number;
}

/** The upload state kept in an outgoing row: one attachment id per file, null until its upload is completed. */
export interface Envio {
  arquivos: ArquivoPreparado[];
  attachmentIds: (string | null)[];
}

/** The attachment entries of a new row; screens find each file in the cache under its provisional id. */
export function entradasDosArquivos(arquivos: readonly ArquivoPreparado[]): Registro[] {
  return arquivos.map((a) => ({
    id: a.localId,
    type: a.type,
    fileName: a.nome,
    mimeType: a.mime,
    fileSize: a.tamanho,
    width: a.width,
    height: a.height,
    durationMs: a.durationMs,
    waveform: null,
    url: "",
    thumbnailUrl: null,
  }));
}

/** The upload state of a row as stored; a row whose `envio` is not a list of files has none. */
export function envioDe(linha: Registro): Envio | null {
  const envio = linha.envio as Partial<Envio> | null | undefined;
  if (typeof envio !== "object" || envio === null || !Array.isArray(envio.arquivos)) return null;
  const ids = Array.isArray(envio.attachmentIds) ? envio.attachmentIds : [];
  return {
    arquivos: envio.arquivos,
    attachmentIds: envio.arquivos.map((_a, i) => (typeof ids[i] === "string" ? (ids[i] as string) : null)),
  };
}

/** Deletes the prepared files of a row that will never be sent; a failure leaves them to the cache's clean-up. */
export async function apagarPreparados(envio: Envio | null): Promise<void> {
  await apagarArquivosPreparados(envio?.arquivos ?? []);
}

/** Deletes prepared files no message will carry; a failure leaves them to the cache's clean-up. Never fails. */
export async function apagarArquivosPreparados(arquivos: readonly ArquivoPreparado[]): Promise<void> {
  if (arquivos.length === 0) return;
  await midiaApagar(arquivos.map((a) => a.localId)).catch(diagnosticarEm("apagar arquivos preparados"));
}

async function subir(arquivo: ArquivoPreparado, miniatura: boolean, pedido: PedidoDePresign): Promise<string> {
  const destino = await api.midia.presign(pedido);
  await midiaSubir(arquivo.localId, arquivo.mime, miniatura, destino.uploadUrl, destino.method, destino.headers);
  return destino.uploadId;
}

async function subirMiniatura(arquivo: ArquivoPreparado): Promise<string | null> {
  if (arquivo.type !== "VIDEO" || !(arquivo.miniatura > 0)) return null;
  try {
    return await subir(arquivo, true, {
      purpose: "thumbnail",
      type: "IMAGE",
      fileName: "miniatura.jpg",
      mimeType: "image/jpeg",
      fileSize: arquivo.miniatura,
    });
  } catch {
    // The video goes without a thumbnail.
    return null;
  }
}

// The host's answers for a prepared file that is gone from the media cache or was never one of its own. Sending again
// cannot bring the file back: counted as transient, such a row would hold every later message behind it for ever.
const ARQUIVO_PERDIDO = new Set(["Arquivo inválido", "O arquivo não está mais neste computador."]);

function comoFalhaDeEnvio(erro: unknown): ApiError {
  if (erro instanceof ApiError) return erro;
  if (typeof erro === "string" && ARQUIVO_PERDIDO.has(erro)) return new ApiError("FILE_UNAVAILABLE", erro, 0);
  return new ApiError("NETWORK", typeof erro === "string" && erro !== "" ? erro : "Falha ao enviar o arquivo", 0);
}

/**
 * Uploads the row's files that have no attachment id yet, recording each completed one in the stored row, and
 * answers the ids in file order. Any failure is an ApiError; one that is not the server's reads as a network
 * failure, so the outbox tries again later, except a prepared file the host no longer has, which fails for good.
 */
export async function subirAnexos(linha: Mensagem, envio: Envio): Promise<string[]> {
  const ids = [...envio.attachmentIds];
  try {
    for (const [i, arquivo] of envio.arquivos.entries()) {
      if (ids[i] !== null) continue;
      const uploadId = await subir(arquivo, false, {
        purpose: "attachment",
        type: arquivo.type,
        fileName: arquivo.nome,
        mimeType: arquivo.mime,
        fileSize: arquivo.tamanho,
      });
      const thumbnailUploadId = await subirMiniatura(arquivo);
      const { attachmentId } = await api.midia.complete({
        uploadId,
        width: arquivo.width,
        height: arquivo.height,
        durationMs: arquivo.durationMs,
        thumbnailUploadId,
      });
      if (typeof attachmentId !== "string" || attachmentId === "") {
        throw new ApiError("INTERNAL", "Resposta sem o anexo", 0);
      }
      ids[i] = attachmentId;
      await inserirLocal({ ...linha, localStatus: "SENDING", envio: { arquivos: envio.arquivos, attachmentIds: ids } });
    }
  } catch (erro) {
    throw comoFalhaDeEnvio(erro);
  }
  return ids as string[];
}

/** Moves the sent files under the server's attachment ids; view-once media is not kept on this computer. */
export async function adotarAnexos(linha: Registro, envio: Envio | null, mensagem: Registro): Promise<void> {
  if (envio === null) return;
  const opcoes = linha.sendOptions as Registro | undefined;
  if (opcoes?.viewOnce === true) {
    await apagarPreparados(envio);
    return;
  }
  const restantes = (Array.isArray(mensagem.attachments) ? mensagem.attachments : []).filter(
    (a): a is Registro => typeof a === "object" && a !== null && typeof (a as Registro).id === "string",
  );
  for (const [i, arquivo] of envio.arquivos.entries()) {
    if (restantes.length === 0) return;
    let indice = restantes.findIndex((a) => a.id === envio.attachmentIds[i]);
    if (indice < 0) indice = restantes.findIndex((a) => a.fileName === arquivo.nome && a.fileSize === arquivo.tamanho);
    if (indice < 0) indice = 0;
    const [escolhido] = restantes.splice(indice, 1);
    await midiaAdotar(arquivo.localId, escolhido?.id as string, arquivo.mime).catch(
      diagnosticarEm("renomear o arquivo enviado"),
    );
  }
}
