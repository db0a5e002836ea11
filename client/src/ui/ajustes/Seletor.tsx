// A selector drawn as the dialog's own field: the system's look of a select would not follow the theme.
import type { SelectHTMLAttributes } from "react";
import { Icone } from "../comum/Icone";

export function Seletor(props: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <span className="ajustes-seletor">
      <select {...props} />
      <Icone nome="baixo" tamanho={14} />
    </span>
  );
}
