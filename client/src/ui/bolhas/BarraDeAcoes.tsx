import { type ReactNode, useEffect, useRef, useState } from "react";
import { emojis } from "../../core/comum/estado";
import { useCamada } from "../comum/camadas";
import { Icone } from "../comum/Icone";

type Seletor = "fechado" | "rapido" | "cheio";

/** The full grid's height with the bar's padding: where the column has less room above, it opens downwards. */
const ALTURA_DA_GRADE = 214;

interface Props {
  minha: boolean;
  /** The picker's first list; empty when reactions are off here. */
  rapidas: readonly string[];
  /** Whether the picker may open the full list. */
  todas: boolean;
  podeCopiar: boolean;
  podeEditar: boolean;
  paraTodos: boolean;
  /** The translation toggle, when there is one. */
  traduzir?: ReactNode;
  aoReagir: (emoji: string) => void;
  aoResponder: () => void;
  aoCopiar: () => void;
  aoEditar: () => void;
  aoApagar: () => void;
}

function Acao({ titulo, icone, fazer }: { titulo: string; icone: string; fazer: () => void }) {
  return (
    <button type="button" className="botao-icone" title={titulo} aria-label={titulo} onClick={fazer}>
      <Icone nome={icone} tamanho={16} />
    </button>
  );
}

/** Whether the full grid, growing up from the bar, would be cut by the top of the message column. */
function semEspacoAcima(barra: HTMLElement): boolean {
  const coluna = barra.closest(".mensagens");
  return coluna !== null && barra.getBoundingClientRect().bottom - ALTURA_DA_GRADE < coluna.getBoundingClientRect().top;
}

/**
 * The buttons over a hovered bubble; the reaction picker takes their place while open. The picker is a popover: the
 * pointer moving anywhere off the bar closes it, and so do Escape, a press outside and any layer opening, so the next
 * hover always finds the buttons again.
 */
export function BarraDeAcoes(p: Props) {
  const [seletor, setSeletor] = useState<Seletor>("fechado");
  const [abaixo, setAbaixo] = useState(false);
  const barra = useRef<HTMLDivElement>(null);
  const aberto = seletor !== "fechado";
  const fechar = () => setSeletor("fechado");
  useCamada("menu", aberto, fechar, [barra]);

  // Heard on the window rather than as the bar's leave: the button under the pointer disappears when the picker
  // switches, and a pointer over a removed node never gets its leave event.
  useEffect(() => {
    if (!aberto) return;
    const mover = (evento: MouseEvent) => {
      if (!(evento.target instanceof Node && barra.current?.contains(evento.target))) setSeletor("fechado");
    };
    window.addEventListener("mousemove", mover);
    return () => window.removeEventListener("mousemove", mover);
  }, [aberto]);

  // The keyboard follows into the picker, quick row or grid: the button that opened it is gone.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the switch to the grid removes the focused button too
  useEffect(() => {
    if (!aberto) return;
    const foco = document.activeElement;
    if (foco === null || foco === document.body || barra.current?.contains(foco)) {
      barra.current?.querySelector<HTMLButtonElement>(".seletor-emoji")?.focus({ preventScroll: true });
    }
  }, [aberto, seletor]);

  const abrirCheio = () => {
    setAbaixo(barra.current !== null && semEspacoAcima(barra.current));
    setSeletor("cheio");
  };
  const escolher = (emoji: string) => {
    setSeletor("fechado");
    p.aoReagir(emoji);
  };
  const lista = seletor === "cheio" ? emojis : p.rapidas;
  const classes = [
    "acoes",
    "vidro",
    p.minha && "acoes-minha",
    aberto && "com-seletor",
    seletor === "cheio" && abaixo && "acoes-abaixo",
  ];
  return (
    <div ref={barra} role="toolbar" className={classes.filter(Boolean).join(" ")} data-teste="acoes">
      {seletor === "fechado" ? (
        <>
          {p.rapidas.length > 0 && <Acao titulo="Reagir" icone="emoji" fazer={() => setSeletor("rapido")} />}
          <Acao titulo="Responder" icone="responder" fazer={p.aoResponder} />
          {p.traduzir}
          {p.podeCopiar && <Acao titulo="Copiar" icone="copiar" fazer={p.aoCopiar} />}
          {p.podeEditar && <Acao titulo="Editar" icone="editar" fazer={p.aoEditar} />}
          <Acao titulo={p.paraTodos ? "Apagar para todos" : "Apagar para mim"} icone="lixo" fazer={p.aoApagar} />
        </>
      ) : (
        <div className={seletor === "cheio" ? "seletor seletor-cheio" : "seletor"}>
          {lista.map((e) => (
            <button type="button" key={e} className="seletor-emoji" onClick={() => escolher(e)}>
              {e}
            </button>
          ))}
          {seletor === "rapido" && p.todas && (
            <button
              type="button"
              className="botao-icone"
              title="Mais emojis"
              aria-label="Mais emojis"
              onClick={abrirCheio}
            >
              <Icone nome="mais" tamanho={16} />
            </button>
          )}
        </div>
      )}
    </div>
  );
}
