import type { Registro } from "../../host/comandos";
import type { Conversa } from "../lista/conversa";
import { notaDeBloqueio, type Regras } from "./regras";

interface Props {
  conversa: Conversa;
  regras: Regras;
  resposta: Registro | null;
  edicao: Registro | null;
  aoCancelar: () => void;
}

/** The composer, or the note that says why the user cannot write here. */
export function AreaDeEscrita({ conversa, regras }: Props) {
  if (regras.bloqueada) {
    return (
      <div className="nota-bloqueio vidro" data-teste="nota-bloqueio">
        {notaDeBloqueio(conversa, regras)}
      </div>
    );
  }
  return null;
}
