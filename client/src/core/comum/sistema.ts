// What the desktop around the page does for the screens: opening addresses and files in the system's programs,
// moving the window by a drag on its own header, and asking before a destructive action.
import { confirmarNoSistema } from "../../host/servicos";

export { abrirArquivo } from "../../host/comandos";
export { abrirEndereco, arrastarJanela } from "../../host/servicos";

/**
 * Asks `pergunta` in the system's confirm box, whose buttons read "Cancelar" and `acao`, the action's verb
 * ("Apagar"), whatever the system's language. True only when the user chose the action; no box counts as no.
 */
export async function confirmar(pergunta: string, acao: string): Promise<boolean> {
  try {
    return (await confirmarNoSistema(pergunta, acao)) === true;
  } catch {
    return false;
  }
}
