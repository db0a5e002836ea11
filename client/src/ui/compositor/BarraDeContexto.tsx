import type { Registro } from "../../registros";
import { corDoRemetente } from "../../texto/formatos";
import { resumoDaMensagem } from "../../texto/mensagens";
import { Icone } from "../comum/Icone";

interface Props {
  resposta: Registro | null;
  edicao: Registro | null;
  eu: string;
  aoCancelar: () => void;
}

function titulo(resposta: Registro | null, edicao: Registro | null, eu: string): string {
  if (edicao !== null) return "Editando mensagem";
  if (resposta?.senderId === eu && eu !== "") return "Respondendo a você";
  const nome = typeof resposta?.senderName === "string" ? resposta.senderName.trim() : "";
  return `Respondendo a ${nome || "mensagem"}`;
}

/** The bar above the text box while a message is being answered or edited. */
export function BarraDeContexto({ resposta, edicao, eu, aoCancelar }: Props) {
  const alvo = edicao ?? resposta;
  if (alvo === null) return null;
  const cor = edicao !== null ? "var(--destaque)" : corDoRemetente(resposta?.senderId as string | undefined);
  return (
    <div className="compositor-contexto vidro" style={{ borderLeftColor: cor }} data-teste="contexto">
      <span className="compositor-contexto-icone" style={{ color: cor }}>
        <Icone nome={edicao !== null ? "editar" : "responder"} tamanho={18} />
      </span>
      <div className="compositor-contexto-textos">
        <strong style={{ color: cor }}>{titulo(resposta, edicao, eu)}</strong>
        <span className="compositor-contexto-resumo">{resumoDaMensagem(alvo, eu)}</span>
      </div>
      <button
        type="button"
        className="botao-icone"
        title="Cancelar (Esc)"
        aria-label="Cancelar (Esc)"
        onClick={aoCancelar}
      >
        <Icone nome="fechar" tamanho={18} />
      </button>
    </div>
  );
}
