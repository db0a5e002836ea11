import { memo, useState } from "react";
import { useEstado } from "../../core/comum/estado";
import type { Conversa } from "../../registros/conversa";
import { horaNaLista, type Momento } from "../../texto/formatos";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { Protecao } from "../comum/Protecao";
import { naoLida, textoDoContador } from "./filtros";
import { Previa } from "./Previa";

interface Props {
  conversa: Conversa;
  eu: string;
  /** Place among the rows on screen when the row first shows, for the staggered fade-in. */
  ordem: number;
  aoAbrir: (id: string) => void;
}

function Conteudo({ conversa: c, eu, ordem, aoAbrir }: Props) {
  const aberta = useEstado((e) => e.aberta === c.id);
  const digitando = useEstado((e) => (Object.hasOwn(e.digitando, c.id) ? e.digitando[c.id] : undefined));
  const online = useEstado((e) =>
    c.type === "DIRECT" || c.type === undefined
      ? typeof c.peerId === "string" && Object.hasOwn(e.presenca, c.peerId) && e.presenca[c.peerId]?.online === true
      : false,
  );
  // Only the first appearance is staggered; scrolling later changes the order, not the row.
  const [atraso] = useState(() => Math.min(ordem, 12) * 18);
  const tipo = c.type ?? "DIRECT";
  const naoLidas = c.unreadCount ?? 0;
  const classes = ["linha", aberta && "ativa", naoLida(c) && "nao-lida"].filter(Boolean).join(" ");
  return (
    <button
      type="button"
      className={classes}
      data-conversa={c.id}
      aria-current={aberta ? "true" : undefined}
      style={{ animationDelay: `${atraso}ms` }}
      onClick={() => aoAbrir(c.id)}
    >
      {c.isSaved ? (
        <span className="linha-salvo">
          <Icone nome="salvo" tamanho={21} />
        </span>
      ) : (
        <Avatar nome={c.title} url={c.avatarUrl} online={online} grupo={tipo !== "DIRECT"} />
      )}
      <span className="linha-corpo">
        <span className="linha-topo">
          <span className="linha-titulo" data-teste="titulo">
            {c.title || "Conversa"}
          </span>
          <span className="linha-hora" data-teste="hora">
            {horaNaLista((c.lastLocal?.createdAt as Momento | null | undefined) ?? c.lastActivityAt)}
          </span>
        </span>
        <span className="linha-baixo">
          <span className="linha-previa" data-teste="previa">
            <Previa conversa={c} eu={eu} aberta={aberta} digitando={digitando} />
          </span>
          {c.isMuted && <Icone nome="mudo" tamanho={15} classe="linha-marca" />}
          {c.isPinned && <Icone nome="fixar" tamanho={15} classe="linha-marca" />}
          {naoLidas > 0 ? (
            <span className="linha-contador" data-teste="nao-lidas">
              {textoDoContador(naoLidas)}
            </span>
          ) : c.markedUnread ? (
            <span className="linha-ponto" title="Marcada como não lida" />
          ) : null}
        </span>
      </span>
    </button>
  );
}

// The store answers fresh objects on every read: a row redraws only when something it shows differs.
function mesmoValor(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

function mesmaConversa(a: Conversa, b: Conversa): boolean {
  const chaves = Object.keys(a);
  if (chaves.length !== Object.keys(b).length) return false;
  return chaves.every((k) => mesmoValor(a[k], b[k]));
}

/** One conversation row; a render error stays inside it. */
export const Linha = memo(
  function Linha(props: Props) {
    return (
      <Protecao reserva={<div className="linha linha-quebrada" data-conversa={props.conversa.id} />}>
        <Conteudo {...props} />
      </Protecao>
    );
  },
  (antes, depois) =>
    antes.eu === depois.eu && antes.aoAbrir === depois.aoAbrir && mesmaConversa(antes.conversa, depois.conversa),
);
