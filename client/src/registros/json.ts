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

/** The kinds a named field of a record may hold besides absent or null. */
export type Tipo = "texto" | "inteiro" | "ligado" | "lista" | "objeto";

const DO_TIPO: Record<Tipo, (valor: unknown) => boolean> = {
  texto: (valor) => typeof valor === "string",
  inteiro: Number.isSafeInteger,
  ligado: (valor) => typeof valor === "boolean",
  lista: Array.isArray,
  objeto: ehObjeto,
};

/** Whether each named field of the record is absent, null or of its kind. */
export function temOsTipos(registro: Registro, tipos: Readonly<Record<string, Tipo>>): boolean {
  return Object.entries(tipos).every(([campo, tipo]) => {
    const valor = registro[campo];
    return valor === undefined || valor === null || DO_TIPO[tipo](valor);
  });
}
