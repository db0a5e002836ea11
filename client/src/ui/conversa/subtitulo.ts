// The line under the conversation's name: who is typing, who is in it, or whether the other person is around.
import type { Digitando, Mapa, Presenca } from "../../core/comum/estado";
import type { Registro } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { primeiroNome, vistoPorUltimo } from "../../texto/formatos";

export interface Subtitulo {
  texto: string;
  estilo: "digitando" | "online" | "comum";
}

const MEMBROS_NA_LINHA = 8;

function nomeDe(membro: Registro | null | undefined): string {
  const usuario = membro?.user;
  const nome = typeof usuario === "object" && usuario !== null ? (usuario as Registro).name : null;
  return typeof nome === "string" ? nome : "";
}

export function subtituloDa(
  c: Conversa,
  eu: string,
  digitando: Mapa<Digitando> | undefined,
  presenca: Presenca | undefined,
  agora: number = Date.now(),
): Subtitulo {
  const direta = (c.type ?? "DIRECT") === "DIRECT";
  const quem = Object.entries(digitando ?? {})
    .filter(([id, d]) => id !== eu && d.ate > agora)
    .map(([, d]) => primeiroNome(d.nome));
  if (quem.length > 0) {
    if (direta) return { texto: "digitando…", estilo: "digitando" };
    return { texto: `${quem.join(", ")} ${quem.length === 1 ? "está" : "estão"} digitando…`, estilo: "digitando" };
  }
  if (!direta) {
    const membros = Array.isArray(c.members) ? (c.members as Registro[]) : [];
    const nomes = membros
      .map((m) => (m?.userId === eu ? "Você" : nomeDe(m).trim() && primeiroNome(nomeDe(m))))
      .filter((n) => n !== "");
    if (nomes.length > 0) return { texto: nomes.slice(0, MEMBROS_NA_LINHA).join(", "), estilo: "comum" };
    return { texto: `${typeof c.memberCount === "number" ? c.memberCount : 0} participantes`, estilo: "comum" };
  }
  if (presenca?.online === true) return { texto: "online", estilo: "online" };
  return { texto: vistoPorUltimo(presenca?.lastSeenAt) ?? "", estilo: "comum" };
}
