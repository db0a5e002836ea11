// What a bubble derives from its message before drawing. Pure and total: a malformed record gives what can be drawn.
import { type Mensagem, objetoOuNulo, type Registro } from "../../registros";

export const objeto = objetoOuNulo;
export const texto = (v: unknown): string => (typeof v === "string" ? v : "");
export const numero = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

export type Forma = "redondo" | "gif" | "comum";

export interface ReacoesDaConversa {
  mode?: "ALL" | "SOME" | "NONE" | string;
  emojis?: readonly string[];
}

export interface Derivados {
  minha: boolean;
  apagada: boolean;
  umaVez: boolean;
  anexos: Registro[];
  soMidia: boolean;
  corpo: string | null;
  forma: Forma;
  soFigurinha: boolean;
  meta: Registro;
}

export function derivar(m: Mensagem, eu: string): Derivados {
  const apagada = m.deletedAt != null && m.deletedAt !== "";
  const umaVez = m.viewOnce === true && !apagada;
  const anexos =
    apagada || umaVez || !Array.isArray(m.attachments) ? [] : (m.attachments.map(objeto).filter(Boolean) as Registro[]);
  const conteudo = texto(m.content).trim();
  const meta = (!apagada && objeto(m.meta)) || {};
  const tipo = texto(m.type);
  const forma: Forma = meta.videoNote ? "redondo" : meta.gif ? "gif" : "comum";
  const corpo =
    umaVez || tipo === "STICKER" || tipo === "POLL" || tipo === "LOCATION" || tipo === "CONTACT" ? null : conteudo;
  return {
    minha: eu !== "" && m.senderId === eu,
    apagada,
    umaVez,
    anexos,
    soMidia: anexos.length > 0 && anexos.every((a) => a.type === "IMAGE" || a.type === "VIDEO") && conteudo === "",
    corpo: corpo === "" ? null : corpo,
    forma,
    soFigurinha: tipo === "STICKER" && !apagada && m.unavailable !== true,
    meta,
  };
}

/** The emojis the picker opens with. */
export function listaRapida(reacoes: ReacoesDaConversa | null | undefined, rapidas: readonly string[]): string[] {
  if (reacoes?.mode === "SOME") return Array.isArray(reacoes.emojis) ? reacoes.emojis.filter((e) => e !== "") : [];
  return [...rapidas];
}
