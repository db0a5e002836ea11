import type { ReactNode } from "react";
import type { Mensagem } from "../../registros";
import { Icone } from "../comum/Icone";
import { useTraducao } from "./useTraducao";
import "./traducao.css";

/**
 * The translated text under a bubble's body, with the way back to the original. Nothing while none is shown. Shown, it
 * is the bubble's last text, so it ends with the room the bubble keeps for its time line (`espaco`).
 */
export function BlocoDaTraducao({ mensagem, espaco }: { mensagem: Mensagem; espaco?: ReactNode }) {
  const { texto, de, fechar } = useTraducao(mensagem);
  if (texto === null || mensagem.deletedAt != null || mensagem.unavailable === true) return null;
  return (
    <div className="traducao-bloco" data-teste="traducao">
      <div className="traducao-rotulo">
        <Icone nome="traduzir" tamanho={13} />
        <span>
          {" Traduzido"}
          {de ? ` do ${de.toUpperCase()}` : ""}
        </span>
        <button type="button" className="traducao-original" onClick={fechar}>
          Ver original
        </button>
      </div>
      <div className="traducao-texto selecionavel">
        {texto}
        {espaco}
      </div>
    </div>
  );
}
