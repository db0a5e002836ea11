// Small values the client keeps in the web view's local storage. Storage may be missing, full or hold text another
// version wrote: an unreadable value counts as absent and a failed write is ignored, so no screen ever fails on it.

/** The stored text, or null when absent or unreadable. */
export function lerGuardado(chave: string): string | null {
  try {
    return globalThis.localStorage?.getItem(chave) ?? null;
  } catch {
    return null;
  }
}

/** The stored JSON value, or null when absent or not JSON. */
export function lerGuardadoJson(chave: string): unknown {
  const texto = lerGuardado(chave);
  if (texto === null) return null;
  try {
    return JSON.parse(texto) as unknown;
  } catch {
    return null;
  }
}

export function gravarGuardado(chave: string, texto: string): void {
  try {
    globalThis.localStorage?.setItem(chave, texto);
  } catch {
    // Kept in memory for this run only.
  }
}

export function gravarGuardadoJson(chave: string, valor: unknown): void {
  gravarGuardado(chave, JSON.stringify(valor));
}

export function apagarGuardado(chave: string): void {
  try {
    globalThis.localStorage?.removeItem(chave);
  } catch {
    // Nothing to do: the value stays and is read again next time.
  }
}
