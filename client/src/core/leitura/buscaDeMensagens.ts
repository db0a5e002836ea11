// The message search over the whole history, or one conversation: each change of the text asks the host's index
// at once, but never more than one question at a time; a text typed while one is out waits for its answer, and only
// the answer for the latest text is shown. Hits come newest first, a page at a time, more on request.
import { buscarMensagens } from "../../host/comandos";
import type { Mensagem } from "../../registros";
import { criarLoja, type Loja } from "../comum/loja";

/** The index matches three characters or more; a shorter term finds nothing. */
export const MINIMO_DA_BUSCA_DE_MENSAGENS = 3;
export const HITS_POR_PAGINA = 50;

/** Long enough to search: counted as the user sees the characters, not in UTF-16 units. */
export const buscaDeMensagensValida = (termo: string) => [...termo.trim()].length >= MINIMO_DA_BUSCA_DE_MENSAGENS;

export interface EstadoDaBuscaDeMensagens {
  /** The trimmed text the hits belong to (or will). */
  termo: string;
  hits: readonly Mensagem[];
  /** A question for the current text is out. */
  buscando: boolean;
  /** The index has no older hit for the text. */
  fim: boolean;
}

export interface BuscaDeMensagens {
  estado: Loja<EstadoDaBuscaDeMensagens>;
  digitar(texto: string): void;
  /** The next page of older hits; ignored while a question is out or when there is none. */
  mais(): void;
  encerrar(): void;
}

/** `conversa` keeps the search to that conversation; `porPagina` is 1 to 100. */
export function criarBuscaDeMensagens(conversa?: string, porPagina = HITS_POR_PAGINA): BuscaDeMensagens {
  const estado = criarLoja<EstadoDaBuscaDeMensagens>({ termo: "", hits: [], buscando: false, fim: true });
  let fora = false;
  let encerrada = false;
  // What to ask once the question out answers: a new text (from its first page) or the next page.
  let proxima: "termo" | "pagina" | null = null;

  async function perguntar(termo: string, antesDe: number | undefined): Promise<void> {
    fora = true;
    let hits: Mensagem[] | null = null;
    try {
      const opcoes = {
        limite: porPagina,
        ...(conversa === undefined ? {} : { conversa }),
        ...(antesDe ? { antesDe } : {}),
      };
      hits = await buscarMensagens(termo, opcoes);
    } catch {
      // A failed question shows what was found so far and ends the hits.
    }
    fora = false;
    if (encerrada) return;
    if (termo === estado.get().termo && proxima !== "termo") {
      const antes = antesDe === undefined ? [] : estado.get().hits;
      estado.set({
        hits: hits === null ? antes : [...antes, ...hits],
        buscando: false,
        fim: hits === null || hits.length < porPagina,
      });
    }
    const seguinte = proxima;
    proxima = null;
    if (seguinte === "termo") iniciar();
    else if (seguinte === "pagina") pedirMais();
  }

  function iniciar(): void {
    const { termo } = estado.get();
    if (!buscaDeMensagensValida(termo)) return;
    if (fora) proxima = "termo";
    else void perguntar(termo, undefined);
  }

  function pedirMais(): void {
    const { termo, hits, fim, buscando } = estado.get();
    if (fim || buscando || encerrada) return;
    const ultimo = hits[hits.length - 1]?.id;
    if (typeof ultimo !== "number") return;
    if (fora) {
      proxima ??= "pagina";
      return;
    }
    estado.set({ buscando: true });
    void perguntar(termo, ultimo);
  }

  return {
    estado,
    digitar(texto) {
      const termo = texto.trim();
      if (termo === estado.get().termo) return;
      if (!buscaDeMensagensValida(termo)) {
        if (fora) proxima = "termo";
        estado.set({ termo, hits: [], buscando: false, fim: true });
        return;
      }
      estado.set({ termo, hits: [], buscando: true, fim: false });
      iniciar();
    },
    mais: pedirMais,
    encerrar() {
      encerrada = true;
    },
  };
}
