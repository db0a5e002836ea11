// The list search's message hits follow its text: one search for the life of the list.
import { useEffect, useState } from "react";
import { useLoja } from "../../core/comum/loja";
import {
  buscaDeMensagensValida,
  criarBuscaDeMensagens,
  type EstadoDaBuscaDeMensagens,
} from "../../core/leitura/buscaDeMensagens";

export interface Achados {
  estado: EstadoDaBuscaDeMensagens;
  /** The text is long enough for the section to show. */
  ativos: boolean;
  mais: () => void;
}

export function useAchados(texto: string): Achados {
  const [busca] = useState(criarBuscaDeMensagens);
  useEffect(() => () => busca.encerrar(), [busca]);
  useEffect(() => busca.digitar(texto), [busca, texto]);
  const estado = useLoja(busca.estado, (e) => e);
  return { estado, ativos: buscaDeMensagensValida(texto), mais: busca.mais };
}
