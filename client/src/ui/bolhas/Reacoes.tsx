import type { Mensagem, Registro } from "../../registros";
import { numero, objeto, texto } from "./derivados";

/** The reaction chips under a bubble; a click toggles the user's own. */
export function Reacoes({
  mensagem,
  eu,
  aoReagir,
}: {
  mensagem: Mensagem;
  eu: string;
  aoReagir: (m: Mensagem, emoji: string) => void;
}) {
  const lista = Array.isArray(mensagem.reactions) ? mensagem.reactions.map(objeto) : [];
  const chips = lista.filter((r): r is Registro => r !== null && texto(r.reaction) !== "");
  if (chips.length === 0) return null;
  return (
    <div className="reacoes">
      {chips.map((r) => {
        const emoji = texto(r.reaction);
        const contagem = numero(r.count) ?? 0;
        const minha = Array.isArray(r.userIds) && r.userIds.includes(eu);
        return (
          <button
            type="button"
            key={emoji}
            className={minha ? "reacao minha" : "reacao"}
            aria-pressed={minha}
            onClick={() => aoReagir(mensagem, emoji)}
          >
            {emoji}
            {contagem > 1 && <span className="reacao-conta">{contagem}</span>}
          </button>
        );
      })}
    </div>
  );
}
