// Guards for JSON that comes from outside the page: the host's answers, the server's REST answers and socket
// events. Everything the client reads from them passes one of these first.

/** A JSON object as it came: a record's fields the client does not name ride along unread. */
export type Registro = Record<string, unknown>;

export function ehObjeto(valor: unknown): valor is Registro {
  return typeof valor === "object" && valor !== null && !Array.isArray(valor);
}

export function textoCheio(valor: unknown): valor is string {
  return typeof valor === "string" && valor !== "";
}

/** A list as it came, or an empty one for anything else. */
export function lista(valor: unknown): unknown[] {
  return Array.isArray(valor) ? valor : [];
}

/** The value when it is a JSON object, else null: for fields read defensively, where a wrong kind counts as absent. */
export function objetoOuNulo(valor: unknown): Registro | null {
  return ehObjeto(valor) ? valor : null;
}
