// The member list of a group or channel as the panel shows it: owners first, then admins, then everyone else, each
// role in name order (a member without a name sorts as an empty name).
import { ehObjeto } from "../../registros";

export interface Membro {
  userId: string;
  role: string;
  nome: string;
  username: string;
  avatarUrl: string | null;
}

const texto = (v: unknown): string => (typeof v === "string" ? v : "");

const ORDEM_DO_PAPEL: Readonly<Record<string, number>> = { OWNER: 0, ADMIN: 1 };
const ordemDoPapel = (papel: string) => (Object.hasOwn(ORDEM_DO_PAPEL, papel) ? ORDEM_DO_PAPEL[papel] : 2) as number;

/** The members of a stored conversation record, in the panel's order; entries without a user id are left out. */
export function membrosEmOrdem(members: unknown): Membro[] {
  const membros: Membro[] = [];
  for (const m of Array.isArray(members) ? members : []) {
    if (!ehObjeto(m) || texto(m.userId) === "") continue;
    const user = ehObjeto(m.user) ? m.user : {};
    membros.push({
      userId: texto(m.userId),
      role: texto(m.role),
      nome: texto(user.name),
      username: texto(user.username),
      avatarUrl: texto(user.avatarUrl) || null,
    });
  }
  return membros.sort((a, b) => ordemDoPapel(a.role) - ordemDoPapel(b.role) || a.nome.localeCompare(b.nome));
}
