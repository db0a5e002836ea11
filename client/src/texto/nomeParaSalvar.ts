// The name the save dialog proposes for a photo or video: the sender's own file name when the attachment kept one,
// else one built from the moment the message was sent, so saved media sort by date in a folder.
import { lerMomento, type Momento } from "./formatos";

const EXTENSOES: Readonly<Record<string, string>> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/webp": "webp",
  "image/heic": "heic",
  "image/gif": "gif",
  "video/mp4": "mp4",
  "video/quicktime": "mov",
};

const dois = (n: number) => String(n).padStart(2, "0");

/** The extension a file of this type gets: the known ones by table, else the subtype, else "jpg". */
function extensaoDoTipo(mimeType?: string | null): string {
  const tipo = (mimeType ?? "").trim().toLowerCase();
  if (Object.hasOwn(EXTENSOES, tipo)) return EXTENSOES[tipo] as string;
  const barra = tipo.indexOf("/");
  const subtipo = barra >= 0 ? tipo.slice(barra + 1) : "";
  return subtipo !== "" ? subtipo : "jpg";
}

/**
 * "Dovuro Zezirezov 2024-03-05 14.07.09.jpg" for a JPEG sent at that local moment, or the attachment's `fileName`.
 * A moment that does not read falls back to `agora`.
 */
export function nomeParaSalvar(
  anexo: { fileName?: string | null; mimeType?: string | null },
  enviadaEm: Momento | null | undefined,
  agora: Momento = Date.now(),
): string {
  if (typeof anexo.fileName === "string" && anexo.fileName.trim() !== "") return anexo.fileName;
  const d = lerMomento(enviadaEm) ?? lerMomento(agora) ?? new Date();
  const dia = `${String(d.getFullYear()).padStart(4, "0")}-${dois(d.getMonth() + 1)}-${dois(d.getDate())}`;
  const hora = `${dois(d.getHours())}.${dois(d.getMinutes())}.${dois(d.getSeconds())}`;
  return `Dovuro Zezirezov ${dia} ${hora}.${extensaoDoTipo(anexo.mimeType)}`;
}

/** The part after the last full stop, or null when the name has none (or ends in one). */
export function extensaoDoNome(nome: string): string | null {
  const ponto = nome.lastIndexOf(".");
  if (ponto < 0 || ponto === nome.length - 1) return null;
  return nome.slice(ponto + 1);
}
