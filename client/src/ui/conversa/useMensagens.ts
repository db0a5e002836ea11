// The loaded messages of the open conversation, as the core's window of that conversation holds them. A request to
// open on a message (a search hit) opens the window there, or moves the open window to it.
import { useEffect, useLayoutEffect, useState } from "react";
import { criarLoja, useLoja } from "../../core/comum/loja";
import { alvoDaConversa, tomarAlvo } from "../../core/leitura/alvoDaConversa";
import { abrirJanela, JANELA_VAZIA, type Janela, type JanelaDaConversa } from "../../core/leitura/janelaDaConversa";

export interface MensagensCarregadas extends Janela {
  carregarAntigas: () => void;
  carregarNovas: () => void;
  voltarAoVivo: () => void;
}

const VAZIA = criarLoja<Janela>(JANELA_VAZIA);
const nada = () => {};

export function useMensagens(conversa: string): MensagensCarregadas {
  const [janela, setJanela] = useState<JanelaDaConversa | null>(null);
  // Before the first paint: the first read then runs in the host while the page paints the empty column.
  useLayoutEffect(() => {
    const aberta = abrirJanela(conversa, tomarAlvo(conversa)?.id ?? null);
    setJanela(aberta);
    return () => aberta.fechar();
  }, [conversa]);
  useEffect(() => {
    if (janela === null) return;
    const mover = () => {
      const alvo = tomarAlvo(conversa);
      if (alvo !== null) void janela.irPara(alvo.id);
    };
    mover();
    return alvoDaConversa.subscribe((e) => e.alvo, mover);
  }, [janela, conversa]);
  const estado = useLoja(janela?.loja ?? VAZIA, (j) => j);
  return {
    ...estado,
    carregarAntigas: janela?.carregarAntigas ?? nada,
    carregarNovas: janela?.carregarNovas ?? nada,
    voltarAoVivo: janela?.voltarAoVivo ?? nada,
  };
}
