// The two kinds of row the settings dialog is made of: a switch, and a button that does one thing.
import type { ReactNode } from "react";
import { Icone } from "../comum/Icone";

interface PropsDaChave {
  icone: string;
  titulo: string;
  explicacao: string;
  ligada: boolean;
  /** A disabled row is dimmed and its switch stays where it is. */
  habilitada?: boolean;
  aoMudar: (ligada: boolean) => void;
  /** Names the row for the desktop tests. */
  nome: string;
}

export function LinhaDeChave({ icone, titulo, explicacao, ligada, habilitada = true, aoMudar, nome }: PropsDaChave) {
  return (
    <div
      className={habilitada ? "ajustes-linha" : "ajustes-linha apagada"}
      aria-disabled={habilitada ? undefined : true}
      data-chave={nome}
    >
      <Icone nome={icone} />
      <span className="ajustes-textos">
        <strong>{titulo}</strong>
        <small>{explicacao}</small>
      </span>
      <button
        type="button"
        role="switch"
        className="ajustes-chave"
        aria-checked={ligada}
        aria-label={titulo}
        disabled={!habilitada}
        onClick={() => aoMudar(!ligada)}
      />
    </div>
  );
}

interface PropsDoBotao {
  icone: string;
  titulo: string;
  explicacao: ReactNode;
  /** What shows at the right end. */
  fim?: ReactNode;
  perigo?: boolean;
  desabilitada?: boolean;
  aoClicar?: () => void;
  nome: string;
}

export function LinhaDeBotao({ icone, titulo, explicacao, fim, perigo, desabilitada, aoClicar, nome }: PropsDoBotao) {
  return (
    <button
      type="button"
      className={perigo ? "ajustes-linha ajustes-botao perigo" : "ajustes-linha ajustes-botao"}
      disabled={desabilitada}
      onClick={aoClicar}
      data-linha={nome}
    >
      <Icone nome={icone} />
      <span className="ajustes-textos">
        <strong>{titulo}</strong>
        <small>{explicacao}</small>
      </span>
      {fim}
    </button>
  );
}
