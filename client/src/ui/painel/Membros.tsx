import { useMemo } from "react";
import { useEstado } from "../../core/comum/estado";
import { Avatar } from "../comum/Avatar";
import { membrosEmOrdem } from "./membros";

const SELO_DO_PAPEL: Readonly<Record<string, string>> = { OWNER: "dono", ADMIN: "admin" };

export function Membros({ members }: { members: unknown }) {
  const eu = useEstado((e) => e.eu?.id ?? "");
  const membros = useMemo(() => membrosEmOrdem(members), [members]);
  if (membros.length === 0) return null;
  return (
    <section className="painel-secao" data-teste="painel-membros">
      <h3 className="painel-rotulo">{membros.length} participantes</h3>
      <ul className="painel-membros">
        {membros.map((m) => (
          <li key={m.userId} className="painel-membro" data-membro={m.userId}>
            <Avatar nome={m.nome} url={m.avatarUrl} tamanho={36} />
            <span className="painel-membro-nomes">
              <strong>{m.userId === eu ? "Você" : m.nome}</strong>
              {m.username && <small>@{m.username}</small>}
            </span>
            {Object.hasOwn(SELO_DO_PAPEL, m.role) && <span className="painel-papel">{SELO_DO_PAPEL[m.role]}</span>}
          </li>
        ))}
      </ul>
    </section>
  );
}
