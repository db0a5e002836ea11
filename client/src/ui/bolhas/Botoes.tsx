import type { Botao } from "../../core/envio/caixaDeSaida";
import type { Mensagem, Registro } from "../../registros";
import { Icone } from "../comum/Icone";
import { objeto, texto } from "./derivados";

interface Props {
  mensagem: Mensagem;
  meta: Registro;
  minha: boolean;
  aoBotao?: (mensagem: Mensagem, botao: Botao) => void;
}

/** A business message's buttons, the first three, stacked under the bubble. */
export function Botoes({ mensagem, meta, minha, aoBotao }: Props) {
  const botoes = (Array.isArray(meta.buttons) ? meta.buttons.map(objeto) : [])
    .filter((b): b is Registro => b !== null && texto(b.id) !== "")
    .slice(0, 3);
  if (botoes.length === 0) return null;
  const desligado = minha || typeof mensagem.id !== "number" || aoBotao === undefined;
  return (
    <div className="botoes">
      {botoes.map((b) => (
        <button
          type="button"
          key={texto(b.id)}
          className="botao-negocio"
          disabled={desligado}
          onClick={() => aoBotao?.(mensagem, { id: texto(b.id), title: texto(b.title) })}
        >
          <Icone nome="responder" tamanho={15} /> {texto(b.title)}
        </button>
      ))}
    </div>
  );
}
