// A person's profile as the server answers it: the public fields of a user, and a business's details. Fields that
// are not texts (or a flag, for the badge) read as absent.
import { ehObjeto } from "./json";

export interface Empresa {
  category?: string;
  description?: string;
  hours?: string;
  address?: string;
  city?: string;
  state?: string;
  phone?: string;
  website?: string;
}

export interface Perfil {
  username?: string;
  bio?: string;
  lastSeenAt?: string;
  businessVerified: boolean;
  business: Empresa | null;
}

const CAMPOS_DA_EMPRESA = ["category", "description", "hours", "address", "city", "state", "phone", "website"] as const;

function textos<C extends string>(valor: Record<string, unknown>, campos: readonly C[]): Partial<Record<C, string>> {
  const lidos: Partial<Record<C, string>> = {};
  for (const campo of campos) {
    const v = valor[campo];
    if (typeof v === "string" && v !== "") lidos[campo] = v;
  }
  return lidos;
}

export function comoPerfil(valor: unknown): Perfil | null {
  if (!ehObjeto(valor)) return null;
  return {
    ...textos(valor, ["username", "bio", "lastSeenAt"] as const),
    businessVerified: valor.businessVerified === true,
    business: ehObjeto(valor.business) ? textos(valor.business, CAMPOS_DA_EMPRESA) : null,
  };
}
