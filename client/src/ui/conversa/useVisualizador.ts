// Which photo or video the media viewer shows, if any. The items are taken from the loaded messages at the moment a
// tile is clicked and kept while the viewer is open.
import { useCallback, useRef, useState } from "react";
import type { Anexo, Mensagem } from "../../registros";
import { type ItemDoVisualizador, itensDoVisualizador } from "../visualizador/itens";

export interface Visor {
  itens: readonly ItemDoVisualizador[];
  inicio: number;
}

export function useVisualizador(lista: readonly Mensagem[]) {
  const [visor, setVisor] = useState<Visor | null>(null);
  const carregadas = useRef(lista);
  carregadas.current = lista;
  // Stable, so opening media never redraws a bubble.
  const abrir = useCallback((mensagem: Mensagem, anexo: Anexo) => {
    const itens = itensDoVisualizador(carregadas.current);
    const inicio = itens.findIndex(
      (i) => i.mensagem.key === mensagem.key && (i.anexo === anexo || (anexo.id != null && i.anexo.id === anexo.id)),
    );
    if (inicio >= 0) setVisor({ itens, inicio });
  }, []);
  const fechar = useCallback(() => setVisor(null), []);
  return { visor, abrir, fechar };
}
