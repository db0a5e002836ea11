// Picked or dropped files become prepared files: checked by type and size, copied into the media cache under a new
// provisional id and measured. A refused file never stops the others; whatever it left in the cache is deleted.
import { enderecoLocal } from "../../host/asset";
import { midiaApagar, midiaLocais, midiaPreparar, midiaReceber } from "../../host/comandos";
import { escolherArquivosNoSistema } from "../../host/servicos";
import { diagnosticarEm } from "../comum/diagnostico";
import type { ArquivoPreparado } from "./anexos";
import { medirImagem, medirVideo } from "./medidas";

/** A host path (from the file picker) or a file dropped on the window. */
export type FonteDeArquivo = string | File;

export interface Preparacao {
  arquivos: ArquivoPreparado[];
  /** One text per refused file, each shown to the user as it stands. */
  recusados: string[];
}

type Tipo = ArquivoPreparado["type"];

// A Map, so that a name like "x.constructor" finds nothing instead of an object's inherited member.
const MIME_POR_EXTENSAO = new Map<string, string>([
  ["jpg", "image/jpeg"],
  ["jpeg", "image/jpeg"],
  ["png", "image/png"],
  ["webp", "image/webp"],
  ["gif", "image/gif"],
  ["heic", "image/heic"],
  ["heif", "image/heif"],
  ["mp4", "video/mp4"],
  ["m4v", "video/x-m4v"],
  ["mov", "video/quicktime"],
  ["webm", "video/webm"],
  ["3gp", "video/3gpp"],
  ["pdf", "application/pdf"],
  ["doc", "application/msword"],
  ["docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"],
  ["xls", "application/vnd.ms-excel"],
  ["xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"],
  ["ppt", "application/vnd.ms-powerpoint"],
  ["pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"],
  ["odt", "application/vnd.oasis.opendocument.text"],
  ["ods", "application/vnd.oasis.opendocument.spreadsheet"],
  ["odp", "application/vnd.oasis.opendocument.presentation"],
  ["rtf", "application/rtf"],
  ["txt", "text/plain"],
  ["csv", "text/csv"],
  ["zip", "application/zip"],
]);
const MIMES_ACEITOS = new Set(MIME_POR_EXTENSAO.values());

const FILTROS_DA_ESCOLHA = [
  // First, so the dialog opens on it: photos and documents can then be picked together.
  { nome: "Fotos, vídeos e documentos", extensoes: [...MIME_POR_EXTENSAO.keys()] },
  {
    nome: "Fotos e vídeos",
    extensoes: ["jpg", "jpeg", "png", "webp", "gif", "heic", "heif", "mp4", "m4v", "mov", "webm", "3gp"],
  },
  {
    nome: "Documentos",
    extensoes: ["pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp", "rtf", "txt", "csv", "zip"],
  },
];

/** The system's open-file dialog for photos, videos and documents: the chosen paths, empty when cancelled. Rejects
 * when the dialog cannot be opened. */
export const escolherArquivos = (): Promise<string[]> => escolherArquivosNoSistema(FILTROS_DA_ESCOLHA);

const MIB = 1024 * 1024;
const LIMITE_POR_TIPO: Record<Tipo, number> = { IMAGE: 20 * MIB, VIDEO: 200 * MIB, DOCUMENT: 100 * MIB };

/** The host's answer, and ours for a dropped file, when a file is over its kind's limit. */
const GRANDE = "GRANDE";

const naoEhTipoAceito = (nome: string) => `"${nome}" não é um tipo de arquivo que dá para mandar.`;
const grandeDemais = (nome: string) => `"${nome}" é grande demais para enviar.`;
const naoDeuParaLer = (nome: string) => `Não deu para ler "${nome}".`;

function nomeDa(fonte: FonteDeArquivo): string {
  if (typeof fonte !== "string") return fonte.name;
  return fonte.split(/[/\\]/).pop() || "arquivo";
}

function mimeDo(nome: string, fonte: FonteDeArquivo): string | null {
  const ponto = nome.lastIndexOf(".");
  const porExtensao = ponto >= 0 ? MIME_POR_EXTENSAO.get(nome.slice(ponto + 1).toLowerCase()) : undefined;
  if (porExtensao) return porExtensao;
  if (typeof fonte !== "string" && MIMES_ACEITOS.has(fonte.type)) return fonte.type;
  return null;
}

function tipoDo(mime: string): Tipo {
  if (mime.startsWith("image/")) return "IMAGE";
  if (mime.startsWith("video/")) return "VIDEO";
  return "DOCUMENT";
}

/** Copies the file into the cache and answers its size in bytes; fails with "GRANDE" when it is over `limite`. */
async function copiarParaOCache(fonte: FonteDeArquivo, localId: string, mime: string, limite: number) {
  if (typeof fonte === "string") return midiaPreparar(fonte, localId, mime, limite);
  if (fonte.size > limite) throw GRANDE;
  return midiaReceber(localId, mime, false, await fonte.arrayBuffer());
}

async function medir(arquivo: ArquivoPreparado): Promise<ArquivoPreparado> {
  const locais = await midiaLocais([{ id: arquivo.localId, mimeType: arquivo.mime }]);
  const endereco = enderecoLocal(locais?.[arquivo.localId]?.arquivo);
  if (endereco === null) throw new Error("O arquivo não ficou no cache");
  if (arquivo.type === "IMAGE") return { ...arquivo, ...(await medirImagem(endereco)) };
  if (arquivo.type === "VIDEO") return { ...arquivo, ...(await medirVideo(endereco, arquivo.localId)) };
  return arquivo;
}

/** A prepared file, or the text that refuses it. */
async function preparar(fonte: FonteDeArquivo): Promise<ArquivoPreparado | string> {
  const nome = nomeDa(fonte);
  const mime = mimeDo(nome, fonte);
  if (mime === null) return naoEhTipoAceito(nome);
  const type = tipoDo(mime);
  const localId = crypto.randomUUID();
  const descartar = () => midiaApagar([localId]).catch(diagnosticarEm("apagar um arquivo recusado"));

  let tamanho: number;
  try {
    tamanho = await copiarParaOCache(fonte, localId, mime, LIMITE_POR_TIPO[type]);
  } catch (erro) {
    await descartar();
    return erro === GRANDE ? grandeDemais(nome) : naoDeuParaLer(nome);
  }
  const semMedidas = { width: null, height: null, durationMs: null, miniatura: 0 };
  try {
    return await medir({ localId, type, nome, mime, tamanho, ...semMedidas });
  } catch {
    await descartar();
    return naoDeuParaLer(nome);
  }
}

/** Prepares the files one after the other, keeping their order; refused files become texts in `recusados`. */
export async function prepararArquivos(fontes: readonly FonteDeArquivo[]): Promise<Preparacao> {
  const preparacao: Preparacao = { arquivos: [], recusados: [] };
  for (const fonte of fontes) {
    const resultado = await preparar(fonte);
    if (typeof resultado === "string") preparacao.recusados.push(resultado);
    else preparacao.arquivos.push(resultado);
  }
  return preparacao;
}
