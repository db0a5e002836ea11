import { useEstado } from "../../core/comum/estado";
import type { Mensagem, Registro } from "../../registros";
import { formaDaHora, lerMomento } from "../../texto/formatos";
import type { StatusDeEntrega } from "../../texto/mensagens";
import { Icone } from "../comum/Icone";
import { MarcaDeEntrega } from "../comum/MarcaDeEntrega";
import { numero, objeto, texto } from "./derivados";

interface Props {
  mensagem: Mensagem;
  meta: Registro;
  apagada: boolean;
  canal: boolean;
  status: StatusDeEntrega | null;
}

/**
 * What the time line shows: signature, views, marks, hour and delivery. `copia` draws it again without its tooltips
 * and test marks, as the unseen room the text leaves for it.
 */
function MarcasDoTempo({ mensagem: m, meta, apagada, canal, status, copia = false }: Props & { copia?: boolean }) {
  const chave = String(m.id ?? "");
  const vivas = useEstado((e) =>
    canal && chave !== "" && Object.hasOwn(e.vistas, chave) ? e.vistas[chave] : undefined,
  );
  const data = lerMomento(m.createdAt as string | null);
  const hora = data ? formaDaHora(data) : "";
  if (apagada) return <span>{hora}</span>;
  const vistas = vivas ?? numero(m.views);
  const assinatura = texto(m.authorSignature);
  const modelo = objeto(meta.template);
  const dica = (titulo: string) => (copia ? undefined : titulo);
  return (
    <>
      {canal && assinatura !== "" && <span className="tempo-assinatura">{assinatura}</span>}
      {canal && typeof vistas === "number" && (
        <span className="tempo-vistas" title={dica("Visualizações")}>
          <Icone nome="olho" tamanho={12} /> {vistas}
        </span>
      )}
      {m.expiresAt != null && m.expiresAt !== "" && (
        <span title={dica("Mensagem temporária")}>
          <Icone nome="relogio" tamanho={12} />
        </span>
      )}
      {m.silent === true && (
        <span title={dica("Enviada sem som")}>
          <Icone nome="mudo" tamanho={12} />
        </span>
      )}
      {modelo && <i title={dica(`Mensagem automática (${texto(modelo.name)})`)}>automática</i>}
      {m.editedAt != null && m.editedAt !== "" && <i data-teste={copia ? undefined : "editada"}>editada</i>}
      <span>{hora}</span>
      {status && <MarcaDeEntrega status={status} />}
    </>
  );
}

/** The small line at the end of the bubble: signature, views, marks, hour and delivery. */
export function LinhaDoTempo(props: Props) {
  return (
    <span className="tempo">
      <MarcasDoTempo {...props} />
    </span>
  );
}

/**
 * The room a text keeps at the end of its last line for the time line, which lies over it: the same marks, unseen,
 * so the room is as wide as the line whatever it holds (a channel's signature and views, an edited own message's
 * ticks). Too wide for what is left of the last line, it wraps to a line of its own and the bubble grows by a line.
 */
export function EspacoDoTempo(props: Props) {
  return (
    <span className="espaco" aria-hidden="true">
      <MarcasDoTempo {...props} copia />
    </span>
  );
}
