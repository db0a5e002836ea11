import { memo, useState } from "react";
import { useEstado } from "../../core/comum/estado";
import type { Conversa } from "../../registros/conversa";
import { horaNaLista, type Momento } from "../../texto/formatos";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { Protecao } from "../comum/Protecao";
import { naoLida, textoDoContador } from "./filtros";
import { Previa } from "./Previa";

/** A comma only a screen reader hears, between the parts of the row's name. */
const Pausa = () => <span className="so-leitor">, </span>;

/** The id the list points its keyboard cursor at. */
export const idDaLinha = (conversa: string) => `linha-${conversa}`;

interface Props {
  conversa: Conversa;
  eu: string;
  /** Place among the rows on screen when the row first shows, for the staggered fade-in. */
  ordem: number;
  /** Under the list's keyboard cursor. */
  cursor: boolean;
  aoAbrir: (id: string) => void;
}

function Conteudo({ conversa: c, eu, ordem, cursor, aoAbrir }: Props) {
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
  const hora = horaNaLista((c.lastLocal?.createdAt as Momento | null | undefined) ?? c.lastActivityAt);
  const classes = ["linha", aberta && "ativa", naoLida(c) && "nao-lida", cursor && "cursor"].filter(Boolean).join(" ");
  return (
    // biome-ignore lint/a11y/useKeyWithClickEvents: the list holds the keyboard and points at its rows; Enter opens
    // biome-ignore lint/a11y/useFocusableInteractive: the list is the one tab stop, its cursor names the row
    <div
      role="option"
      id={idDaLinha(c.id)}
      className={classes}
      data-conversa={c.id}
      aria-selected={aberta}
      style={{ animationDelay: `${atraso}ms` }}
      onClick={() => aoAbrir(c.id)}
    >
      {/* The row's name is what it shows, the picture aside: its initials say nothing the title does not. */}
      <span className="linha-figura" aria-hidden="true">
        {c.isSaved ? (
          <span className="linha-salvo">
            <Icone nome="salvo" tamanho={21} />
          </span>
        ) : (
          <Avatar nome={c.title} url={c.avatarUrl} online={online} grupo={tipo !== "DIRECT"} />
        )}
      </span>
      <span className="linha-corpo">
        <span className="linha-topo">
          <span className="linha-titulo" data-teste="titulo">
            {c.title || "Conversa"}
          </span>
          {hora !== "" && <Pausa />}
          <span className="linha-hora" data-teste="hora">
            {hora}
          </span>
        </span>
        <Pausa />
        <span className="linha-baixo">
          <span className="linha-previa" data-teste="previa">
            <Previa conversa={c} eu={eu} aberta={aberta} digitando={digitando} />
          </span>
          {c.isMuted && <Icone nome="mudo" tamanho={15} classe="linha-marca" />}
          {c.isPinned && <Icone nome="fixar" tamanho={15} classe="linha-marca" />}
          {naoLidas > 0 ? (
            <>
              <Pausa />
              <span className="linha-contador" data-teste="nao-lidas">
                {textoDoContador(naoLidas)}
              </span>
              <span className="so-leitor">{naoLidas === 1 ? " mensagem não lida" : " mensagens não lidas"}</span>
            </>
          ) : c.markedUnread ? (
            <span className="linha-ponto" title="Marcada como não lida">
              <span className="so-leitor">, marcada como não lida</span>
            </span>
          ) : null}
        </span>
      </span>
    </div>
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
      <Protecao
        reserva={
          // biome-ignore lint/a11y/useFocusableInteractive: the list is the one tab stop, its cursor names the row
          <div
            role="option"
            aria-selected={false}
            aria-label={props.conversa.title || "Conversa"}
            id={idDaLinha(props.conversa.id)}
            className="linha linha-quebrada"
            data-conversa={props.conversa.id}
          />
        }
      >
        <Conteudo {...props} />
      </Protecao>
    );
  },
  (antes, depois) =>
    antes.eu === depois.eu &&
    antes.cursor === depois.cursor &&
    antes.aoAbrir === depois.aoAbrir &&
    mesmaConversa(antes.conversa, depois.conversa),
);
