// The user's server folders, and which known users are business accounts (a folder of type "BUSINESS" needs them).
import { usuarios } from "../../host/comandos";
import { ehObjeto } from "../../registros";
import { api } from "../conexao/api";

/** A folder of the conversation list as the server describes it. */
export interface Pasta {
  id: string;
  name: string;
  emoji?: string | null;
  included?: readonly string[];
  excluded?: readonly string[];
  includeTypes?: readonly string[];
  excludeArchived?: boolean;
  excludeMuted?: boolean;
  unreadOnly?: boolean;
}

function comoPastas(lista: unknown): Pasta[] {
  if (!Array.isArray(lista)) return [];
  return lista.filter((p): p is Pasta => ehObjeto(p) && typeof p.id === "string" && typeof p.name === "string");
}

/** The folders to show: none when the server has them turned off. Fails with the server's error. */
export async function lerPastas(): Promise<Pasta[]> {
  const resposta = await api.pastas();
  return resposta?.enabled === false ? [] : comoPastas(resposta?.folders);
}

/** The ids of the stored users that are business accounts. Fails with the host's text. */
export async function lerEmpresas(): Promise<Set<string>> {
  const lista = await usuarios();
  return new Set(lista.filter((u) => u.accountType === "BUSINESS").map((u) => u.id));
}
