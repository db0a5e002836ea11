// Presence of the people of the user's direct conversations: subscribed anew after each connection's sync, taken in
// the store's order. Later changes arrive as "presence:update" events. Background work: failures change nothing.
import { conversas } from "../../host/comandos";
import { ehObjeto as objeto } from "../../registros";
import { gravarPresenca, type Presenca } from "../comum/estado";
import { geracaoDaConta } from "../comum/memoriaDaConta";
import { pedirTempoReal } from "../conexao/tempoReal";

/** The server takes at most this many people per subscription. */
const MAXIMO_DE_PESSOAS = 200;

async function pessoasDasDiretas(): Promise<string[]> {
  let lista: unknown;
  try {
    lista = await conversas();
  } catch {
    return [];
  }
  const pessoas = new Set<string>();
  for (const c of Array.isArray(lista) ? lista : []) {
    if (pessoas.size >= MAXIMO_DE_PESSOAS) break;
    if (!objeto(c) || c.type !== "DIRECT" || c.leftAt != null) continue;
    if (typeof c.peerId === "string" && c.peerId !== "") pessoas.add(c.peerId);
  }
  return [...pessoas];
}

/** Subscribes to the presence of the people of the direct conversations the user is still in. Never fails. */
export async function assinarPresenca(): Promise<void> {
  const conta = geracaoDaConta();
  const userIds = await pessoasDasDiretas();
  if (userIds.length === 0 || conta !== geracaoDaConta()) return;
  try {
    const resposta = await pedirTempoReal<unknown>("presence:subscribe", { userIds });
    // An answer for the account signed out meanwhile is not the next one's.
    if (conta !== geracaoDaConta()) return;
    const registros = objeto(resposta) && Array.isArray(resposta.presence) ? resposta.presence : [];
    gravarPresenca(registros.filter((p): p is Presenca => objeto(p) && typeof p.userId === "string"));
  } catch {
    // The map stays as it was; live updates still arrive.
  }
}
