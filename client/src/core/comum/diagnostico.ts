// The one report of a failure the client goes on without: background work that its next trigger retries, or a
// clean-up the next start redoes. It reaches the console (which the host writes to its terminal when asked to),
// never the user.

export function diagnosticar(onde: string, erro: unknown): void {
  console.warn(`[dovuro] ${onde}:`, erro);
}

/** A rejection handler that reports through `diagnosticar`. */
export const diagnosticarEm =
  (onde: string) =>
  (erro: unknown): void =>
    diagnosticar(onde, erro);
