import type { Ref } from "react";
import { emojis } from "../../core/comum/estado";

interface Props {
  aoEscolher: (emoji: string) => void;
  aoFechar: () => void;
  /** The box, for the layer stack to tell a press inside from one outside. */
  ref?: Ref<HTMLDivElement>;
}

/** The 64 emojis in a grid of 8 columns; it closes when the pointer leaves it, and as every popover does. */
export function PainelDeEmojis({ aoEscolher, aoFechar, ref }: Props) {
  return (
    <div ref={ref} className="compositor-emojis vidro" role="dialog" aria-label="Emojis" onMouseLeave={aoFechar}>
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
