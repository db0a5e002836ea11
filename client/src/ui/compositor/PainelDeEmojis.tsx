import { emojis } from "../../core/comum/estado";

interface Props {
  aoEscolher: (emoji: string) => void;
  aoFechar: () => void;
}

/** The 64 emojis in a grid of 8 columns; it stays open until the pointer leaves it. */
export function PainelDeEmojis({ aoEscolher, aoFechar }: Props) {
  return (
    <div className="compositor-emojis vidro" role="dialog" aria-label="Emojis" onMouseLeave={aoFechar}>
      {emojis.map((emoji) => (
        <button
          key={emoji}
          type="button"
          className="compositor-emoji"
          // The box keeps its focus and selection, so the emoji lands where the caret was.
          onMouseDown={(evento) => evento.preventDefault()}
          onClick={() => aoEscolher(emoji)}
        >
          {emoji}
        </button>
      ))}
    </div>
  );
}
