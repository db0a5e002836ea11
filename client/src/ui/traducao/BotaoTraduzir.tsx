import { textoTraduzivel, traduzir, useTraducoes } from "../../core/preferencias/traducao";
import type { Mensagem } from "../../registros";
import { Icone } from "../comum/Icone";
import { useTraducao } from "./useTraducao";
import "./traducao.css";

/**
 * The "Traduzir" action of a bubble: offered while translation is on and the message has text to translate. While
 * the translation shows, a click puts the original back; while its request runs it spins and does nothing.
 */
export function BotaoTraduzir({ mensagem }: { mensagem: Mensagem }) {
  const ligada = useTraducoes((e) => e.ligada);
  const { texto, traduzindo, fechar } = useTraducao(mensagem);
  if (ligada !== true || textoTraduzivel(mensagem) === null) return null;
  const aberta = texto !== null;
  const titulo = aberta ? "Ver original" : "Traduzir";
  return (
    <button
      type="button"
      className="botao-icone"
      title={titulo}
      aria-label={titulo}
      aria-busy={traduzindo}
      disabled={traduzindo}
      data-teste="traduzir"
      onClick={() => (aberta ? fechar() : void traduzir(mensagem))}
    >
      {traduzindo ? <span className="traducao-girando" aria-hidden="true" /> : <Icone nome="traduzir" tamanho={17} />}
    </button>
  );
}
