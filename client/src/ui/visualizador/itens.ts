// The viewer's items: every photo and video of the loaded messages, and the addresses each one loads from.
import { enderecoLocal } from "../../core/midia/locais";
import type { Anexo, ArquivoLocal, Mensagem } from "../../registros";

export interface ItemDoVisualizador {
  anexo: Anexo;
  mensagem: Mensagem;
}

const texto = (valor: unknown): string | null => (typeof valor === "string" && valor !== "" ? valor : null);

export const ehVideo = (item: ItemDoVisualizador) => item.anexo.type === "VIDEO";

/**
 * The photos and videos of the messages, in message order and, within one, in attachment order. Deleted and
 * view-once messages keep their media to themselves.
 */
export function itensDoVisualizador(lista: readonly Mensagem[]): ItemDoVisualizador[] {
  const itens: ItemDoVisualizador[] = [];
  for (const mensagem of lista) {
    if (mensagem.deletedAt || mensagem.viewOnce === true || !Array.isArray(mensagem.attachments)) continue;
    for (const anexo of mensagem.attachments) {
      if (anexo.type === "IMAGE" || anexo.type === "VIDEO") itens.push({ anexo, mensagem });
    }
  }
  return itens;
}

/** The full photo or the video: the cached file, else the server's address. */
export const fonteDe = (item: ItemDoVisualizador, local?: ArquivoLocal) =>
  enderecoLocal(local?.arquivo) ?? texto(item.anexo.url);

/** What shows before the full picture (a photo's blurred preview, a video's poster). */
export const previaDe = (item: ItemDoVisualizador, local?: ArquivoLocal) =>
  enderecoLocal(local?.miniatura) ?? texto(item.anexo.thumbnailUrl);

/** The strip's picture: the smallest thing at hand first. */
export const miniaturaDe = (item: ItemDoVisualizador, local?: ArquivoLocal) =>
  enderecoLocal(local?.miniatura) ??
  enderecoLocal(local?.arquivo) ??
  texto(item.anexo.thumbnailUrl) ??
  texto(item.anexo.url);
