// What the info panel reads each time it is shown: a group's or channel's fresh copy from the server (members and
// description), written into the store like any other copy, and a contact's profile, which only the panel keeps.
// Both are best effort: a failure leaves the stored conversation as it is and the profile unknown.
import { comoPerfil, type Perfil } from "../../registros";
import { geracaoDaConta } from "../comum/memoriaDaConta";
import { api } from "../conexao/api";
import { receberConversas } from "./sincronizacao";

/** Reads the conversation again and stores the answer. Never fails. */
export async function atualizarConversa(id: string): Promise<void> {
  const geracao = geracaoDaConta();
  try {
    const conversa = await api.conversas.obter(id);
    // An answer that outlived a sign-out belongs to the account that asked, not to the store open now.
    if (geracao === geracaoDaConta()) await receberConversas([conversa]);
  } catch {
    // The stored copy stays.
  }
}

/** The person's profile, or null when it could not be read. */
export async function lerPerfil(userId: string): Promise<Perfil | null> {
  try {
    return comoPerfil(await api.usuario(userId));
  } catch {
    return null;
  }
}
