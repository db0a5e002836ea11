// The settings dialog's texts and choices that depend on data: which exception buttons a rule offers, the version
// line, and the translation languages offered.

import type { Lado, Modo, Regra } from "../../core/preferencias/privacidade";
import type { Idioma } from "../../core/preferencias/traducao";

export interface BotaoDeExcecao {
  lado: Lado;
  rotulo: string;
}

export const TITULO_DO_LADO: Readonly<Record<Lado, string>> = { allow: "Sempre permitir", deny: "Nunca permitir" };

export const ROTULO_DO_MODO: Readonly<Record<Modo, string>> = {
  EVERYONE: "Todos",
  CONTACTS: "Minhas conversas",
  NOBODY: "Ninguém",
};

const comContagem = (rotulo: string, pessoas: readonly unknown[]) =>
  pessoas.length > 0 ? `${rotulo} (${pessoas.length})` : rotulo;

/** Exceptions only where they can change something: nobody to allow when everyone may, nobody to deny when no one
 * may. */
export function botoesDeExcecao(regra: Regra): BotaoDeExcecao[] {
  const botoes: BotaoDeExcecao[] = [];
  if (regra.mode !== "EVERYONE") botoes.push({ lado: "allow", rotulo: comContagem(TITULO_DO_LADO.allow, regra.allow) });
  if (regra.mode !== "NOBODY") botoes.push({ lado: "deny", rotulo: comContagem(TITULO_DO_LADO.deny, regra.deny) });
  return botoes;
}

/** "Dovuro Zezirezov versão 0.3.0 · …"; without a known version the name runs straight into " · …". */
export function textoDaVersao(versao: string): string {
  return `Dovuro Zezirezov ${versao ? `versão ${versao}` : ""} · atualiza sozinho quando sai versão nova`;
}

/** The server's languages, the system's marked; with none from the server, the system's alone, named by its code. */
export function opcoesDeIdioma(idiomas: readonly Idioma[], sistema: string): Idioma[] {
  const lista = idiomas.length > 0 ? idiomas : [{ code: sistema, name: sistema.toUpperCase() }];
  return lista.map((i) => (i.code === sistema ? { code: i.code, name: `${i.name} (sistema)` } : i));
}
