// The list's own notices: the history transfer in progress, the way into the archived conversations and the
// texts for an empty list.
import { useEstado } from "../../core/comum/estado";
import { Icone } from "../comum/Icone";

export function BannerDoHistorico() {
  const historico = useEstado((e) => e.historico);
  if (historico !== "esperando" && historico !== "trazendo") return null;
  return (
    <div className="historico" role="status">
      <Icone nome="celular" tamanho={22} />
      <span className="historico-textos">
        <strong>{historico === "trazendo" ? "Trazendo suas conversas…" : "Esperando o celular…"}</strong>
        <small>Deixe o app aberto no celular por alguns segundos</small>
      </span>
      <span className="historico-barra" />
    </div>
  );
}

export function EntradaArquivadas({ total, aoEntrar }: { total: number; aoEntrar: () => void }) {
  return (
    <button type="button" className="entrada-arquivadas" onClick={aoEntrar}>
      <span className="entrada-arquivadas-icone">
        <Icone nome="arquivo" tamanho={19} />
      </span>
      <span className="entrada-arquivadas-nome">Arquivadas</span>
      <span className="entrada-arquivadas-total">{total}</span>
    </button>
  );
}

interface PropsDoVazio {
  busca: string;
  semConversas: boolean;
  aoNovaConversa?: () => void;
}

export function ListaVazia({ busca, semConversas, aoNovaConversa }: PropsDoVazio) {
  if (busca !== "") {
    return (
      <div className="lista-vazia">
        <Icone nome="busca" tamanho={30} />
        <p>Nada encontrado para “{busca}”.</p>
      </div>
    );
  }
  if (semConversas) {
    return (
      <div className="lista-vazia">
        <Icone nome="conversas" tamanho={30} />
        <p>Suas conversas aparecem aqui.</p>
        {aoNovaConversa && (
          <button type="button" className="botao-primario" onClick={aoNovaConversa}>
            Começar uma conversa
          </button>
        )}
      </div>
    );
  }
  return (
    <div className="lista-vazia">
      <p>Nenhuma conversa neste filtro.</p>
    </div>
  );
}
