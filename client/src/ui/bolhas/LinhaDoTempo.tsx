import { useEstado } from "../../core/estado";
import type { Registro } from "../../registros";
import { formaDaHora, lerMomento } from "../../texto/formatos";
import type { StatusDeEntrega } from "../../texto/mensagens";
import { Icone } from "../comum/Icone";
import { MarcaDeEntrega } from "../comum/MarcaDeEntrega";
import { numero, objeto, texto } from "./derivados";

interface Props {
  mensagem: Registro;
  meta: Registro;
  apagada: boolean;
  canal: boolean;
  status: StatusDeEntrega | null;
}

/** The small line at the end of the bubble: signature, views, marks, hour and delivery. */
export function LinhaDoTempo({ mensagem: m, meta, apagada, canal, status }: Props) {
  const chave = String(m.id ?? "");
  const vivas = useEstado((e) =>
    canal && chave !== "" && Object.hasOwn(e.vistas, chave) ? e.vistas[chave] : undefined,
  );
  const data = lerMomento(m.createdAt as string | null);
  const hora = data ? formaDaHora(data) : "";
  if (apagada) return <span className="tempo">{hora}</span>;
  const vistas = vivas ?? numero(m.views);
  const assinatura = texto(m.authorSignature);
  const modelo = objeto(meta.template);
  return (
    <span className="tempo">
      {canal && assinatura !== "" && <span className="tempo-assinatura">{assinatura}</span>}
      {canal && typeof vistas === "number" && (
        <span className="tempo-vistas" title="Visualizações">
          <Icone nome="olho" tamanho={12} /> {vistas}
        </span>
      )}
      {m.expiresAt != null && m.expiresAt !== "" && (
        <span title="Mensagem temporária">
          <Icone nome="relogio" tamanho={12} />
        </span>
      )}
      {m.silent === true && (
        <span title="Enviada sem som">
          <Icone nome="mudo" tamanho={12} />
        </span>
      )}
      {modelo && <i title={`Mensagem automática (${texto(modelo.name)})`}>automática</i>}
      {m.editedAt != null && m.editedAt !== "" && <i data-teste="editada">editada</i>}
      <span>{hora}</span>
      {status && <MarcaDeEntrega status={status} />}
    </span>
  );
}
