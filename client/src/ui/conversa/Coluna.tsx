import { memo, type ReactNode, useMemo } from "react";
import { useEstado } from "../../core/comum/estado";
import type { ArquivoLocal, Mensagem, Registro } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { statusDeEntrega } from "../../texto/mensagens";
import { Bolha } from "../bolhas/Bolha";
import type { ReacoesDaConversa } from "../bolhas/derivados";
import type { PropsDaBolha } from "../bolhas/tipos";
import { Icone } from "../comum/Icone";
import type { Dia, Item } from "./itens";
import type { Regras } from "./regras";

type Manipuladores = Pick<PropsDaBolha, "aoAgir" | "aoReagir" | "aoPular" | "aoBotao" | "aoAbrirMidia">;

interface Props extends Manipuladores {
  conversa: Conversa;
  regras: Regras;
  eu: string;
  itens: readonly Item[];
  inicio: boolean;
  carregando: boolean;
  /** The typing bubble shows below the last row, so only when that row is drawn. */
  digitando: boolean;
  midia: Readonly<Record<string, ArquivoLocal>>;
  destaque: number | null;
  /** The message a search brought into view. */
  destacada?: number | null;
  nomes: readonly string[];
}

const SEM_MIDIA: Readonly<Record<string, ArquivoLocal>> = Object.freeze({});

function midiaDa(m: Mensagem, midia: Readonly<Record<string, ArquivoLocal>>): Readonly<Record<string, ArquivoLocal>> {
  if (!Array.isArray(m.attachments) || m.attachments.length === 0) return SEM_MIDIA;
  const dela: Record<string, ArquivoLocal> = {};
  for (const a of m.attachments as Registro[]) {
    const id = typeof a?.id === "string" ? a.id : "";
    if (id !== "" && Object.hasOwn(midia, id)) dela[id] = midia[id] as ArquivoLocal;
  }
  return dela;
}

function Digitando({ conversa, eu }: { conversa: string; eu: string }) {
  const alguem = useEstado((e) =>
    Object.hasOwn(e.digitando, conversa) ? Object.keys(e.digitando[conversa] ?? {}).some((id) => id !== eu) : false,
  );
  if (!alguem) return null;
  return (
    <div className="linha-msg inicio">
      <div className="bolha digitando" data-teste="digitando">
        <span />
        <span />
        <span />
      </div>
    </div>
  );
}

/** A drawn row under a day's pill. */
type Linha = Exclude<Item, { tipo: "dia" }>;

/** The members' names by id. */
function quemDa(c: Conversa): Record<string, string> {
  const quem: Record<string, string> = {};
  for (const m of Array.isArray(c.members) ? (c.members as Registro[]) : []) {
    const user = typeof m?.user === "object" && m.user !== null ? (m.user as Registro) : {};
    const id = typeof m?.userId === "string" ? m.userId : typeof user.id === "string" ? user.id : "";
    if (id !== "" && typeof user.name === "string" && user.name !== "") quem[id] = user.name;
  }
  return quem;
}

/**
 * The drawn rows grouped by day. A window that begins inside a day still opens that day's block with its pill, so the
 * reader scrolling through a long day keeps seeing which day it is.
 */
function diasDe(itens: readonly Item[]): { dia: Dia; linhas: Linha[] }[] {
  const dias: { dia: Dia; linhas: Linha[] }[] = [];
  for (const item of itens) {
    let atual = dias[dias.length - 1];
    if (atual === undefined || atual.dia.chave !== item.dia.chave) {
      atual = { dia: item.dia, linhas: [] };
      dias.push(atual);
    }
    if (item.tipo !== "dia") atual.linhas.push(item);
  }
  return dias;
}

/**
 * The loaded messages in order, each day in a block of its own under its pill, with the unread divider and the
 * typing bubble. The pill sticks to the top only while its block is in view, so passed days never pile up there.
 */
export const Coluna = memo(function Coluna(p: Props) {
  const c = p.conversa;
  const tipo = c.type ?? "DIRECT";
  const quem = useMemo(() => quemDa(c), [c]);
  const reacoes = (
    typeof c.reactions === "object" && c.reactions !== null ? c.reactions : null
  ) as ReacoesDaConversa | null;
  const linha = (item: Linha): ReactNode => {
    if (item.tipo === "divisor") {
      return (
        <div key={item.chave} className="divisor" data-teste="divisor-nao-lidas">
          <span>Mensagens não lidas</span>
        </div>
      );
    }
    const m = item.mensagem;
    const minha = m.senderId === p.eu;
    const comId = typeof m.id === "number";
    return (
      <Bolha
        key={item.chave}
        mensagem={m}
        eu={p.eu}
        emGrupo={tipo !== "DIRECT"}
        inicio={item.inicio}
        status={minha ? statusDeEntrega(m, c.deliveredUpToId, c.readUpToId) : null}
        podeEditar={
          minha &&
          comId &&
          !m.forwardedFromMessageId &&
          (m.type === "TEXT" || (typeof m.content === "string" && m.content !== ""))
        }
        podeApagarParaTodos={minha || (tipo !== "DIRECT" && p.regras.apagaDosOutros)}
        destaque={comId && m.id === p.destaque}
        destacada={comId && m.id === (p.destacada ?? null)}
        nomes={p.nomes}
        quem={quem}
        canal={tipo === "CHANNEL"}
        reacoes={reacoes}
        midia={midiaDa(m, p.midia)}
        aoAgir={p.aoAgir}
        aoReagir={p.aoReagir}
        aoPular={p.aoPular}
        aoBotao={p.aoBotao}
        aoAbrirMidia={p.aoAbrirMidia}
      />
    );
  };
  return (
    <div className="coluna">
      {p.inicio ? (
        <p className="coluna-inicio">
          <Icone nome="cadeado" tamanho={14} /> As mensagens ficam guardadas nos seus aparelhos. O servidor só repassa.
        </p>
      ) : (
        p.carregando && <span className="girando coluna-carregando" />
      )}
      {diasDe(p.itens).map(({ dia, linhas }) => (
        <div key={dia.chave} className="dia-bloco" data-teste="dia">
          <div className="dia">
            <span className="dia-pilula vidro">{dia.rotulo}</span>
          </div>
          {linhas.map(linha)}
        </div>
      ))}
      {p.digitando && <Digitando conversa={c.id} eu={p.eu} />}
    </div>
  );
});
