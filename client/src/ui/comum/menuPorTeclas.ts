// The arrows inside a menu: ↑ ↓ walk its items round, Home and End go to the ends. Tab stays the layer's.
import type { KeyboardEvent } from "react";

export function moverNoMenu(evento: KeyboardEvent<HTMLElement>): void {
  const itens = [...evento.currentTarget.querySelectorAll<HTMLElement>('[role="menuitem"]')];
  if (itens.length === 0) return;
  const atual = itens.indexOf(document.activeElement as HTMLElement);
  const ultimo = itens.length - 1;
  const destino: Record<string, number> = {
    ArrowDown: atual < 0 || atual === ultimo ? 0 : atual + 1,
    ArrowUp: atual <= 0 ? ultimo : atual - 1,
    Home: 0,
    End: ultimo,
  };
  if (!Object.hasOwn(destino, evento.key)) return;
  evento.preventDefault();
  itens[destino[evento.key] as number]?.focus();
}
