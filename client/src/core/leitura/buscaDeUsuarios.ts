// The people search of the new-conversation dialog: each change of the text waits for a pause in typing before it
// asks the server, and only the answer for the latest text is shown. One search per dialog; `encerrar` stops it.
import { comoUsuario, type Usuario } from "../../registros";
import { meuId } from "../comum/estado";
import { criarLoja, type Loja } from "../comum/loja";
import { api } from "../conexao/api";

export const PAUSA_DA_BUSCA_MS = 280;
export const MINIMO_DA_BUSCA = 2;

/** Too short to search: fewer than two characters (counted as the user sees them, not UTF-16 units). */
export const buscaCurta = (consulta: string) => [...consulta].length < MINIMO_DA_BUSCA;

export interface EstadoDaBusca {
  /** The trimmed text the results belong to (or will). */
  consulta: string;
  resultados: readonly Usuario[];
  buscando: boolean;
}

export interface BuscaDeUsuarios {
  estado: Loja<EstadoDaBusca>;
  digitar(texto: string): void;
  encerrar(): void;
}

export function criarBuscaDeUsuarios(): BuscaDeUsuarios {
  const estado = criarLoja<EstadoDaBusca>({ consulta: "", resultados: [], buscando: false });
  let espera: ReturnType<typeof setTimeout> | undefined;
  // Moves on every change: an answer asked for under an older value is outdated and dropped.
  let vez = 0;

  async function buscar(consulta: string, minhaVez: number): Promise<void> {
    let resultados: Usuario[] = [];
    try {
      const resposta = await api.buscarUsuarios(consulta);
      const eu = meuId();
      const usuarios = Array.isArray(resposta?.users) ? resposta.users : [];
      resultados = usuarios.map(comoUsuario).filter((u): u is Usuario => u !== null && u.id !== eu);
    } catch {
      // A failed search shows nobody.
    }
    if (minhaVez === vez) estado.set({ resultados, buscando: false });
  }

  return {
    estado,
    digitar(texto) {
      const consulta = texto.trim();
      vez += 1;
      clearTimeout(espera);
      if (buscaCurta(consulta)) {
        estado.set({ consulta, resultados: [], buscando: false });
        return;
      }
      estado.set({ consulta, buscando: true });
      const minhaVez = vez;
      espera = setTimeout(() => void buscar(consulta, minhaVez), PAUSA_DA_BUSCA_MS);
    },
    encerrar() {
      vez += 1;
      clearTimeout(espera);
    },
  };
}
