import { type ReactNode, useState } from "react";
import { emojis } from "../../core/comum/estado";
import { Icone } from "../comum/Icone";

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

/** The buttons over a hovered bubble; the reaction picker takes their place while open. */
export function BarraDeAcoes(p: Props) {
  const [seletor, setSeletor] = useState<"fechado" | "rapido" | "cheio">("fechado");
  const escolher = (emoji: string) => {
    setSeletor("fechado");
    p.aoReagir(emoji);
  };
  const lista = seletor === "cheio" ? emojis : p.rapidas;
  return (
    <div
      role="toolbar"
      className={`acoes vidro ${p.minha ? "acoes-minha" : ""}`}
      onMouseLeave={() => setSeletor("fechado")}
      data-teste="acoes"
    >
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
              onClick={() => setSeletor("cheio")}
            >
              <Icone nome="mais" tamanho={16} />
            </button>
          )}
        </div>
      )}
    </div>
  );
}
