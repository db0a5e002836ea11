import { memo } from "react";
import type { Mensagem } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { Compositor } from "../compositor/Compositor";
import { notaDeBloqueio, type Regras } from "./regras";

interface Props {
  conversa: Conversa;
  regras: Regras;
  resposta: Mensagem | null;
  edicao: Mensagem | null;
  fimModoLento: number | null;
  aoCancelar: () => void;
  aoEnviar: () => void;
  aoAnexar: () => void;
}

/** The composer, or the note that says why the user cannot write here. */
export const AreaDeEscrita = memo(function AreaDeEscrita({
  conversa,
  regras,
  resposta,
  edicao,
  fimModoLento,
  aoCancelar,
  aoEnviar,
  aoAnexar,
}: Props) {
  if (regras.bloqueada) {
    return (
      <div className="nota-bloqueio vidro" data-teste="nota-bloqueio">
        {notaDeBloqueio(conversa, regras)}
      </div>
    );
  }
  return (
    <Compositor
      conversa={conversa}
      resposta={resposta}
      edicao={edicao}
      aoCancelar={aoCancelar}
      fimModoLento={fimModoLento}
      aoEnviar={aoEnviar}
      aoAnexar={aoAnexar}
    />
  );
});
