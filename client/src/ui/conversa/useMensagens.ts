// The loaded messages of the open conversation, as the core's window of that conversation holds them.
import { useLayoutEffect, useState } from "react";
import { criarLoja, useLoja } from "../../core/comum/loja";
import { abrirJanela, type Janela, type JanelaDaConversa } from "../../core/leitura/janelaDaConversa";

export interface MensagensCarregadas extends Janela {
  carregarAntigas: () => void;
}

const VAZIA = criarLoja<Janela>({ lista: [], inicio: false, carregando: false, midia: {} });
const nada = () => {};

export function useMensagens(conversa: string): MensagensCarregadas {
  const [janela, setJanela] = useState<JanelaDaConversa | null>(null);
  // Before the first paint: the first read then runs in the host while the page paints the empty column.
  useLayoutEffect(() => {
    const aberta = abrirJanela(conversa);
    setJanela(aberta);
    return () => aberta.fechar();
  }, [conversa]);
  const estado = useLoja(janela?.loja ?? VAZIA, (j) => j);
  return { ...estado, carregarAntigas: janela?.carregarAntigas ?? nada };
}
