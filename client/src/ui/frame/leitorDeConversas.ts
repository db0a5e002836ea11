// Reads the conversation list from the store without piling reads up: a burst of changes while one read runs
// leaves exactly one more read waiting, which then sees all of them.
import { type Conversa, comoConversas } from "../lista/conversa";

export interface LeitorDeConversas {
  /** Asks for a fresh list; joins the waiting read when one is already due. */
  pedir(): void;
  /** Stops handing lists over (the frame left); a read in flight finishes unseen. */
  parar(): void;
}

export function criarLeitorDeConversas(
  ler: () => Promise<unknown>,
  entregar: (lista: Conversa[]) => void,
): LeitorDeConversas {
  let lendo = false;
  let esperando = false;
  let parado = false;

  async function rodar(): Promise<void> {
    lendo = true;
    while (!parado) {
      esperando = false;
      try {
        const lista = comoConversas(await ler());
        if (lista !== null && !parado) entregar(lista);
      } catch {
        // The screens keep the list they have; the next change reads again.
      }
      if (!esperando) break;
    }
    lendo = false;
  }

  return {
    pedir() {
      if (parado) return;
      if (lendo) {
        esperando = true;
        return;
      }
      void rodar();
    },
    parar() {
      parado = true;
    },
  };
}
