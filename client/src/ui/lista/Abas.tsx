import { ABAS_FIXAS, abaDaPasta, type Pasta, rotuloDaPasta } from "./filtros";

interface Props {
  selecionada: string;
  pastas: readonly Pasta[];
  aoSelecionar: (aba: string) => void;
}

export function Abas({ selecionada, pastas, aoSelecionar }: Props) {
  const abas = [...ABAS_FIXAS, ...pastas.map((p) => ({ id: abaDaPasta(p), rotulo: rotuloDaPasta(p) }))];
  return (
    <div className="abas" role="tablist">
      {abas.map((aba) => (
        <button
          key={aba.id}
          type="button"
          role="tab"
          className={aba.id === selecionada ? "aba ativa" : "aba"}
          aria-selected={aba.id === selecionada}
          onClick={() => aoSelecionar(aba.id)}
        >
          {aba.rotulo}
        </button>
      ))}
    </div>
  );
}
