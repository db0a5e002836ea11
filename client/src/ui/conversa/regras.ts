// What the user may do in a conversation, from their role, rights and the conversation's options. Computed again
// on every draw: the record changes under the open view.
import { objetoOuNulo, type Registro } from "../../registros";
import type { Conversa } from "../../registros/conversa";

const objeto = (v: unknown): Registro => objetoOuNulo(v) ?? {};

export interface Regras {
  admin: boolean;
  apagaDosOutros: boolean;
  temporarias: boolean;
  modoLento: boolean;
  restrito: boolean;
  figurinhas: boolean;
  bloqueada: boolean;
}

export function regrasDa(c: Conversa): Regras {
  const tipo = c.type ?? "DIRECT";
  const admin = c.myRole === "ADMIN" || c.myRole === "OWNER";
  const opcoes = objeto(c.options);
  const permissoes = objeto(c.myPermissions);
  const restrito = tipo === "GROUP" && !admin && permissoes.sendMessages === false;
  return {
    admin,
    apagaDosOutros: admin && objeto(c.myRights).deleteMessages !== false,
    temporarias: tipo === "DIRECT" || (tipo === "GROUP" && (admin || opcoes.onlyAdminsEdit === false)),
    modoLento: tipo === "GROUP" && admin,
    restrito,
    figurinhas: admin || tipo === "DIRECT" || permissoes.sendStickers !== false,
    bloqueada:
      Boolean(c.leftAt) || (Boolean(opcoes.onlyAdminsPost) && !admin) || (tipo === "CHANNEL" && !admin) || restrito,
  };
}

/** When the user may send again in a slow group: their latest loaded message plus the interval; else null. */
export function fimDoModoLento(c: Conversa, regras: Regras, mensagens: readonly Registro[], eu: string): number | null {
  const segundos = objeto(c.options).slowModeSeconds;
  if (c.type !== "GROUP" || regras.admin || typeof segundos !== "number" || segundos <= 0) return null;
  let ultima = Number.NEGATIVE_INFINITY;
  for (const m of mensagens) {
    if (m.senderId !== eu || m.type === "SYSTEM") continue;
    const quando = Date.parse(String(m.createdAt));
    if (quando > ultima) ultima = quando;
  }
  return Number.isFinite(ultima) ? ultima + segundos * 1000 : null;
}

const doisDigitos = (n: number) => String(n).padStart(2, "0");

/** The note that stands where the composer would, when writing is blocked. */
export function notaDeBloqueio(c: Conversa, regras: Regras): string {
  if (c.leftAt) return "Você não participa mais desta conversa.";
  if (c.type === "CHANNEL") return "Só administradores publicam neste canal.";
  const restricao = objeto(c.myRestriction);
  const lista = Array.isArray(restricao.restrictions) ? restricao.restrictions : [];
  if (regras.restrito && lista.includes("sendMessages")) {
    const ate = typeof restricao.untilAt === "string" ? new Date(restricao.untilAt) : null;
    if (ate === null || Number.isNaN(ate.getTime())) {
      return "Os administradores tiraram seu direito de mandar mensagens neste grupo.";
    }
    const dia = `${doisDigitos(ate.getDate())}/${doisDigitos(ate.getMonth() + 1)}`;
    const hora = `${doisDigitos(ate.getHours())}:${doisDigitos(ate.getMinutes())}`;
    return `Os administradores tiraram seu direito de mandar mensagens até ${dia}, ${hora}.`;
  }
  return "Só os administradores podem mandar mensagens aqui.";
}
