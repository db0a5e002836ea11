// The privacy rules the server keeps for the user: who sees the photo, who may add them to groups and who may call,
// each with the people excepted either way. Read and written one field at a time; nothing is kept here.
import { comoUsuario, ehObjeto, lista, type Usuario } from "../../registros";
import { api, type CampoDePrivacidade } from "../conexao/api";

export type { CampoDePrivacidade };
export type Modo = "EVERYONE" | "CONTACTS" | "NOBODY";
export type Lado = "allow" | "deny";

export interface Regra {
  mode: Modo;
  allow: readonly Usuario[];
  deny: readonly Usuario[];
}

export interface Privacidade {
  available: boolean;
  /** Only the fields the server answered with a readable rule. */
  rules: Partial<Record<CampoDePrivacidade, Regra>>;
}

export const CAMPOS: readonly CampoDePrivacidade[] = ["photo", "groupAdd", "calls"];
const MODOS: readonly string[] = ["EVERYONE", "CONTACTS", "NOBODY"];

const pessoas = (valor: unknown): Usuario[] => lista(valor).flatMap((u) => comoUsuario(u) ?? []);

export function comoRegra(valor: unknown): Regra | null {
  if (!ehObjeto(valor) || typeof valor.mode !== "string" || !MODOS.includes(valor.mode)) return null;
  return { mode: valor.mode as Modo, allow: pessoas(valor.allow), deny: pessoas(valor.deny) };
}

/** The user's rules; rejects with the server's error. */
export async function lerPrivacidade(): Promise<Privacidade> {
  const resposta: unknown = await api.privacidade.obter();
  if (!ehObjeto(resposta)) throw new Error("Privacidade ilegível.");
  const regras = ehObjeto(resposta.rules) ? resposta.rules : {};
  const rules: Partial<Record<CampoDePrivacidade, Regra>> = {};
  for (const campo of CAMPOS) {
    const regra = comoRegra(regras[campo]);
    if (regra) rules[campo] = regra;
  }
  return { available: resposta.available === true, rules };
}

/** Saves one field's rule as a whole; answers the rule the server kept (the one sent, should its answer be unreadable).
 * Rejects with the server's error. */
export async function gravarRegra(campo: CampoDePrivacidade, regra: Regra): Promise<Regra> {
  const resposta = await api.privacidade.gravar(campo, {
    mode: regra.mode,
    allowUserIds: regra.allow.map((u) => u.id),
    denyUserIds: regra.deny.map((u) => u.id),
  });
  return comoRegra(resposta) ?? regra;
}
