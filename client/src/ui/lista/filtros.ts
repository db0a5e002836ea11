// Which conversations the list shows: the view (archived or not), the search, the fixed tabs and the user's
// server folders. The rows keep the store's order; nothing here sorts.

import type { Pasta } from "../../core/leitura/pastas";
import type { Conversa } from "../../registros/conversa";
import { semAcentos } from "../../texto/formatos";

export type { Pasta };

export const ABAS_FIXAS = [
  { id: "tudo", rotulo: "Tudo" },
  { id: "naoLidas", rotulo: "Não lidas" },
  { id: "grupos", rotulo: "Grupos" },
  { id: "fixadas", rotulo: "Fixadas" },
] as const;

export const abaDaPasta = (pasta: Pasta) => `pasta:${pasta.id}`;

export const rotuloDaPasta = (pasta: Pasta) => (pasta.emoji ? `${pasta.emoji} ${pasta.name}` : pasta.name);

export const naoLida = (c: Conversa) => (c.unreadCount ?? 0) > 0 || c.markedUnread === true;

const contem = (lista: readonly string[] | undefined, valor: string) => Array.isArray(lista) && lista.includes(valor);

export function naPasta(c: Conversa, pasta: Pasta, empresas: ReadonlySet<string>): boolean {
  if (contem(pasta.excluded, c.id)) return false;
  const tipo = c.type ?? "DIRECT";
  const tipoDaRegra = tipo === "DIRECT" && typeof c.peerId === "string" && empresas.has(c.peerId) ? "BUSINESS" : tipo;
  if (!contem(pasta.included, c.id) && !contem(pasta.includeTypes, tipoDaRegra)) return false;
  if (pasta.excludeArchived && c.isArchived) return false;
  if (pasta.excludeMuted && c.isMuted) return false;
  if (pasta.unreadOnly && !naoLida(c)) return false;
  return true;
}

function naAbaFixa(c: Conversa, aba: string): boolean {
  switch (aba) {
    case "naoLidas":
      return naoLida(c);
    case "grupos":
      return (c.type ?? "DIRECT") !== "DIRECT";
    case "fixadas":
      return c.isPinned === true;
    default:
      return true;
  }
}

/** The search text trimmed and folded, as both sides of the comparison are. */
export const consultaDaBusca = (busca: string) => semAcentos(busca.trim());

export interface Filtro {
  arquivadas: boolean;
  aba: string;
  busca: string;
  pastas: readonly Pasta[];
  empresas: ReadonlySet<string>;
}

export function linhasVisiveis(conversas: readonly Conversa[], filtro: Filtro): Conversa[] {
  const consulta = consultaDaBusca(filtro.busca);
  const pasta = filtro.aba.startsWith("pasta:") ? filtro.pastas.find((p) => abaDaPasta(p) === filtro.aba) : undefined;
  if (pasta && !filtro.arquivadas && consulta === "") {
    // A folder decides alone, so it may show archived conversations unless it excludes them.
    return conversas.filter((c) => naPasta(c, pasta, filtro.empresas));
  }
  return conversas.filter((c) => {
    if ((c.isArchived === true) !== filtro.arquivadas) return false;
    if (consulta !== "") {
      const conteudo = c.lastLocal?.content;
      const texto = `${c.title ?? ""} ${typeof conteudo === "string" ? conteudo : ""}`;
      return semAcentos(texto).includes(consulta);
    }
    return naAbaFixa(c, filtro.aba);
  });
}

/** Unread, unarchived, unmuted conversations; one only marked unread counts for nothing. */
export function contarNaoLidas(conversas: readonly Conversa[]): number {
  let total = 0;
  for (const c of conversas) if (!c.isArchived && !c.isMuted && (c.unreadCount ?? 0) > 0) total += 1;
  return total;
}

export const textoDoContador = (n: number) => (n > 99 ? "99+" : String(n));
