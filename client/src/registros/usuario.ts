// The user record as the server sends it and the store keeps it.
import { ehObjeto } from "./json";

export interface Usuario {
  id: string;
  name?: string | null;
  username?: string | null;
  avatarUrl?: string | null;
  phone?: string | null;
  [campo: string]: unknown;
}

export function comoUsuario(valor: unknown): Usuario | null {
  return ehObjeto(valor) && typeof valor.id === "string" && valor.id !== "" ? (valor as Usuario) : null;
}
