// Reads the conversation list from the store without piling reads up: a burst of changes while one read runs
// leaves exactly one more read waiting, which then sees all of them. When every change since the last read named
// its conversations, only their entries are read and put in place; with thousands of conversations that is the
// difference between a row updating at once and a whole list crossing the bridge for one message.
import type { Conversa } from "../../registros";

export interface LeitorDeConversas {
  /** Asks for a fresh list; joins the waiting read when one is already due. */
  pedir(): void;
  /** Stops handing lists over (the frame left); a read in flight finishes unseen. */
  parar(): void;
}

export interface FonteDeConversas {
  /** The whole list, in the store's order; null when the answer was no list. */
  todas(): Promise<Conversa[] | null>;
  /** The entries of the named conversations, in the store's order. */
  algumas(ids: string[]): Promise<Conversa[] | null>;
  /** The current `versaoConversas`. */
  versao(): number;
  /** The conversations changed after a version, or null when the whole list must be read. */
  mudadasDesde(versao: number): ReadonlySet<string> | null;
}

export function criarLeitorDeConversas(
  fonte: FonteDeConversas,
  entregar: (lista: Conversa[]) => void,
): LeitorDeConversas {
  let lendo = false;
  let esperando = false;
  let parado = false;
  let atual: Conversa[] | null = null;
  let lida = 0;

  async function ler(): Promise<Conversa[] | null> {
    const mudadas = atual === null ? null : fonte.mudadasDesde(lida);
    if (mudadas === null) return fonte.todas();
    if (mudadas.size === 0 || atual === null) return atual;
    const novas = await fonte.algumas([...mudadas]);
    return novas === null ? null : porNoLugar(atual, mudadas, novas);
  }

  async function rodar(): Promise<void> {
    lendo = true;
    while (!parado) {
      esperando = false;
      const versao = fonte.versao();
      try {
        const lista = await ler();
        if (lista !== null && !parado) {
          if (lista !== atual) entregar(lista);
          atual = lista;
          lida = versao;
        }
      } catch {
        // The screens keep the list they have; the next change reads again, including what this read missed.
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

/** The store's list order: pinned first, then the latest activity first (no activity last). */
function vemAntes(a: Conversa, b: Conversa): boolean {
  const [fixadaA, fixadaB] = [a.isPinned === true, b.isPinned === true];
  if (fixadaA !== fixadaB) return fixadaA;
  const [ta, tb] = [a.lastActivityAt ?? null, b.lastActivityAt ?? null];
  if (ta === tb || ta === null) return false;
  return tb === null || ta > tb;
}

/** The list with the changed conversations' entries replaced by their fresh ones, each at its place. */
function porNoLugar(lista: readonly Conversa[], mudadas: ReadonlySet<string>, novas: Conversa[]): Conversa[] {
  const resultado = lista.filter((c) => !mudadas.has(c.id));
  for (const nova of novas) {
    let i = 0;
    while (i < resultado.length && !vemAntes(nova, resultado[i] as Conversa)) i++;
    resultado.splice(i, 0, nova);
  }
  return resultado;
}
