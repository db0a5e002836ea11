import type { Ref } from "react";
import type { OpcoesDeEnvio } from "../../core/envio/caixaDeSaida";
import { descreverPrazo } from "../../texto/formatos";
import { Icone } from "../comum/Icone";

const PRAZOS = [30, 300, 3600, 28800, 86400, 604800] as const;

interface Props {
  aoEnviar: (opcoes: OpcoesDeEnvio) => void;
  aoFechar: () => void;
  /** The box, for the layer stack to tell a press inside from one outside. */
  ref?: Ref<HTMLDivElement>;
}

/** Sending without sound or with an expiry; it closes when the pointer leaves it, and as every popover does. */
export function MenuDeOpcoes({ aoEnviar, aoFechar, ref }: Props) {
  return (
    <div ref={ref} className="compositor-menu vidro" role="menu" onMouseLeave={aoFechar} data-teste="opcoes-de-envio">
      <button type="button" role="menuitem" className="compositor-menu-item" onClick={() => aoEnviar({ silent: true })}>
        <Icone nome="mudo" tamanho={17} />
        Enviar sem som
      </button>
      <div className="compositor-menu-legenda">Enviar com prazo (some para todos depois de)</div>
      {PRAZOS.map((segundos) => (
        <button
          key={segundos}
          type="button"
          role="menuitem"
          className="compositor-menu-item"
          onClick={() => aoEnviar({ expiresInSeconds: segundos })}
        >
          <Icone nome="relogio" tamanho={17} />
          {descreverPrazo(segundos)}
        </button>
      ))}
    </div>
  );
}
