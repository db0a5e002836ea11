import { useEstado } from "../../core/comum/estado";
import { Icone } from "../comum/Icone";
import { rotuloCtrl } from "../comum/modificador";

const dicas = { conectado: "Conectado", conectando: "Conectando…", desconectado: "Sem conexão" } as const;

function Conexao() {
  const conexao = useEstado((e) => e.conexao);
  const sincronizando = useEstado((e) => e.sincronizando);
  const rotulo =
    conexao === "conectando"
      ? "Conectando"
      : conexao === "desconectado"
        ? "Offline"
        : sincronizando
          ? "Atualizando"
          : "";
  return (
    <span className={`conexao conexao-${conexao}`} title={dicas[conexao]} data-teste="conexao">
      <span className="conexao-ponto" />
      {rotulo && <span className="conexao-rotulo">{rotulo}</span>}
    </span>
  );
}

interface Props {
  arquivadas: boolean;
  aoAlternarArquivadas: () => void;
  aoNovaConversa?: () => void;
}

export function Cabecalho({ arquivadas, aoAlternarArquivadas, aoNovaConversa }: Props) {
  return (
    <header className="lista-cabecalho arrastavel">
      {arquivadas ? (
        <button type="button" className="lista-voltar" onClick={aoAlternarArquivadas}>
          <Icone nome="voltar" />
          <h1 className="lista-titulo">Arquivadas</h1>
        </button>
      ) : (
        <h1 className="lista-titulo">Conversas</h1>
      )}
      <span className="lista-acoes">
        <Conexao />
        {aoNovaConversa && (
          <button
            type="button"
            className="botao-icone"
            title={`Nova conversa (${rotuloCtrl()}N)`}
            aria-label="Nova conversa"
            onClick={aoNovaConversa}
          >
            <Icone nome="nova" />
          </button>
        )}
      </span>
    </header>
  );
}
