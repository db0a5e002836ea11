import { useCallback } from "react";
import { fecharTraducao, type Traducao, useTraducoes } from "../../core/preferencias/traducao";
import type { Mensagem } from "../../registros";

export interface TraducaoDaMensagem {
  /** The translated text while the translation is shown, else null (the original shows). */
  texto: string | null;
  /** The language the server detected, when it said. */
  de: string | null;
  traduzindo: boolean;
  /** Puts the original back. */
  fechar: () => void;
}

function daChave<V>(mapa: Readonly<Record<string, V>>, chave: string): V | undefined {
  return Object.hasOwn(mapa, chave) ? mapa[chave] : undefined;
}

/** The translation state of one message, for its bubble. */
export function useTraducao(mensagem: Mensagem): TraducaoDaMensagem {
  const chave = typeof mensagem.key === "string" ? mensagem.key : "";
  const aberta: Traducao | undefined = useTraducoes((e) => daChave(e.abertas, chave));
  const traduzindo = useTraducoes((e) => daChave(e.traduzindo, chave) === true);
  const fechar = useCallback(() => fecharTraducao(chave), [chave]);
  return { texto: aberta?.text ?? null, de: aberta?.from ?? null, traduzindo, fechar };
}
