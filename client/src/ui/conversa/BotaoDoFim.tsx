import { Icone } from "../comum/Icone";

/** Floats above the composer while the column is scrolled up; counts the new messages of others. */
export function BotaoDoFim({ novas, aoDescer }: { novas: number; aoDescer: () => void }) {
  return (
    <button type="button" className="botao-fim vidro" onClick={aoDescer} data-teste="ir-ao-fim">
      <Icone nome="baixo" />
      {novas > 0 && <span className="botao-fim-conta">{novas}</span>}
    </button>
  );
}
