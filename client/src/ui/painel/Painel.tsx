// The info panel at the right of the open conversation: who it is, what they wrote about themselves or the group, a
// business's details, the three switches, the members and when the group was made.
import type { CSSProperties } from "react";
import { useEstado } from "../../core/comum/estado";
import type { Conversa, Perfil } from "../../registros";
import { corDoRemetente, formaDaData, lerMomento, vistoPorUltimo } from "../../texto/formatos";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { Chaves } from "./Chaves";
import { Empresa } from "./Empresa";
import { Membros } from "./Membros";
import { usePerfil } from "./usePerfil";
import "./painel.css";

interface Props {
  conversa: Conversa;
  aoFechar: () => void;
}

/** Rebuilt for each conversation, so nothing of one (a profile, a save in progress) shows on the next. */
export function Painel(props: Props) {
  return <PainelDaConversa key={props.conversa.id} {...props} />;
}

const texto = (v: unknown): string => (typeof v === "string" ? v : "");

function participantes(quantos: number): string {
  return `Grupo · ${quantos} ${quantos === 1 ? "participante" : "participantes"}`;
}

function Presenca({ peerId, perfil }: { peerId: string; perfil: Perfil | null }) {
  const presenca = useEstado((e) => (Object.hasOwn(e.presenca, peerId) ? e.presenca[peerId] : undefined));
  const linha =
    presenca?.online === true
      ? "online agora"
      : vistoPorUltimo(presenca?.lastSeenAt ?? null) || vistoPorUltimo(perfil?.lastSeenAt ?? null);
  return linha ? <p className={presenca?.online ? "painel-presenca online" : "painel-presenca"}>{linha}</p> : null;
}

function PainelDaConversa({ conversa: c, aoFechar }: Props) {
  const perfil = usePerfil(c);
  const direta = (c.type ?? "DIRECT") === "DIRECT";
  const peerId = texto(c.peerId);
  const descricao = direta ? perfil?.bio : texto(c.description);
  const criada = lerMomento(texto(c.createdAt) || null);
  const brilho = { "--painel-brilho": corDoRemetente(peerId || c.id) } as CSSProperties;
  return (
    <div className="painel" data-teste="painel">
      <header className="painel-cabecalho arrastavel">
        <h2 className="painel-titulo">{direta ? "Dados do contato" : "Dados do grupo"}</h2>
        <button type="button" className="botao-icone" title="Fechar" aria-label="Fechar" onClick={aoFechar}>
          <Icone nome="fechar" />
        </button>
      </header>
      <div className="painel-corpo">
        <section className="painel-perfil" style={brilho} data-teste="painel-perfil">
          <span className="painel-brilho" aria-hidden="true" />
          <Avatar nome={c.title} url={c.avatarUrl} tamanho={112} grupo={!direta} />
          <h3 className="painel-nome">
            <span className="selecionavel">{c.title || "Conversa"}</span>
            {perfil?.businessVerified && (
              <span className="painel-verificada" title="Empresa verificada" data-teste="verificada">
                <Icone nome="check" tamanho={12} traco={3} />
              </span>
            )}
          </h3>
          {direta ? (
            <>
              {perfil?.username && <p className="painel-sub">@{perfil.username}</p>}
              {peerId && <Presenca peerId={peerId} perfil={perfil} />}
            </>
          ) : (
            <p className="painel-sub">{participantes(typeof c.memberCount === "number" ? c.memberCount : 0)}</p>
          )}
        </section>
        {descricao && (
          <section className="painel-secao" data-teste="painel-descricao">
            <h3 className="painel-rotulo">{direta ? "Recado" : "Descrição"}</h3>
            <p className="painel-texto selecionavel">{descricao}</p>
          </section>
        )}
        {perfil?.business && <Empresa empresa={perfil.business} />}
        <Chaves conversa={c} />
        {!direta && <Membros members={c.members} />}
        {(direta || criada) && (
          <p className="painel-rodape" data-teste="painel-rodape">
            {direta || !criada
              ? "As mensagens ficam guardadas nos seus aparelhos."
              : `Criado em ${formaDaData(criada)}`}
          </p>
        )}
      </div>
    </div>
  );
}
