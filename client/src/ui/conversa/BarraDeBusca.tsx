import { type MouseEvent, useEffect, useRef, useState } from "react";
import { useLoja } from "../../core/comum/loja";
import { abrirNaMensagem } from "../../core/leitura/alvoDaConversa";
import { buscaDeMensagensValida, criarBuscaDeMensagens } from "../../core/leitura/buscaDeMensagens";
import { useCamada } from "../comum/camadas";
import { Icone } from "../comum/Icone";

// The whole count is known only once every hit of the conversation was read: the bar reads them the most at a time.
const POR_LEITURA = 100;

interface Props {
  conversa: string;
  /** Moves on every Ctrl+F, which brings the keyboard back to the field. */
  focar: number;
  aoFechar: () => void;
}

/** The search inside the open conversation: each step opens the view on its hit, the newest first. */
export function BarraDeBusca({ conversa, focar, aoFechar }: Props) {
  const [busca] = useState(() => criarBuscaDeMensagens(conversa, POR_LEITURA));
  const { termo, hits, fim, buscando } = useLoja(busca.estado, (e) => e);
  const [texto, setTexto] = useState("");
  const [atual, setAtual] = useState(0);
  const barra = useRef<HTMLDivElement>(null);
  const campo = useRef<HTMLInputElement>(null);
  useCamada("busca", true, aoFechar, [barra]);
  useEffect(() => () => busca.encerrar(), [busca]);
  useEffect(() => {
    void focar;
    campo.current?.focus();
    campo.current?.select();
  }, [focar]);
  // Every page of hits, so "n de m" counts them all.
  useEffect(() => {
    if (!fim && !buscando) busca.mais();
  }, [busca, fim, buscando]);

  // A new term starts at its newest hit, as soon as its first page is in.
  const primeiro = hits[0];
  const primeiroId = typeof primeiro?.id === "number" ? primeiro.id : null;
  useEffect(() => {
    void termo;
    setAtual(0);
    if (primeiroId !== null) abrirNaMensagem(conversa, primeiroId);
  }, [conversa, termo, primeiroId]);

  const total = hits.length;
  const ir = (passo: 1 | -1) => {
    if (total === 0) return;
    const proximo = (atual + passo + total) % total;
    setAtual(proximo);
    const id = hits[proximo]?.id;
    if (typeof id === "number") abrirNaMensagem(conversa, id);
  };
  // Older hits stand higher in the column: "Próxima" points up, "Anterior" down.
  // A press on a step leaves the keyboard in the field, where Enter and Shift+Enter go on stepping.
  const manterFoco = (evento: MouseEvent) => evento.preventDefault();
  const valida = buscaDeMensagensValida(texto);
  const contagem = !valida ? "" : total === 0 ? (buscando ? "…" : "0 de 0") : `${atual + 1} de ${total}`;

  return (
    <div className="busca-na-conversa vidro" ref={barra} data-teste="busca-na-conversa">
      <Icone nome="busca" tamanho={16} />
      <input
        ref={campo}
        className="busca-na-conversa-campo"
        type="text"
        placeholder="Buscar nesta conversa"
        aria-label="Buscar nesta conversa"
        spellCheck={false}
        autoComplete="off"
        value={texto}
        onChange={(evento) => {
          setTexto(evento.target.value);
          busca.digitar(evento.target.value);
        }}
        onKeyDown={(evento) => {
          if (evento.key !== "Enter" || evento.nativeEvent.isComposing) return;
          evento.preventDefault();
          ir(evento.shiftKey ? -1 : 1);
        }}
      />
      <span className="busca-na-conversa-contagem" aria-live="polite" data-teste="contagem">
        {contagem}
      </span>
      <button
        type="button"
        className="botao-icone"
        title="Anterior"
        aria-label="Anterior"
        disabled={total < 2}
        onMouseDown={manterFoco}
        onClick={() => ir(-1)}
      >
        <Icone nome="baixo" tamanho={16} />
      </button>
      <button
        type="button"
        className="botao-icone"
        title="Próxima"
        aria-label="Próxima"
        disabled={total < 2}
        onMouseDown={manterFoco}
        onClick={() => ir(1)}
      >
        <Icone nome="cima" tamanho={16} />
      </button>
      <button type="button" className="botao-icone" title="Fechar" aria-label="Fechar" onClick={aoFechar}>
        <Icone nome="fechar" tamanho={16} />
      </button>
    </div>
  );
}
