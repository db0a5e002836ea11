// The list's keyboard cursor: one tab stop that points at a row, moved by the arrows, Home and End.
/** Where a key moves the cursor among `total` rows, or null when the key is not the cursor's. */
export function passoDoCursor(tecla: string, atual: number, total: number): number | null {
  if (total === 0) return null;
  const ultimo = total - 1;
  switch (tecla) {
    case "ArrowDown":
      return Math.min(ultimo, atual + 1);
    case "ArrowUp":
      return Math.max(0, atual - 1);
    case "Home":
      return 0;
    case "End":
      return ultimo;
    case "PageDown":
      return Math.min(ultimo, atual + 8);
    case "PageUp":
      return Math.max(0, atual - 8);
    default:
      return null;
  }
}

/** The menu key, or Shift+F10 where the keyboard has none. */
export const teclaDeMenu = (e: { key: string; shiftKey: boolean }) =>
  e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey);
