import type { Ref } from "react";
import { Icone } from "../comum/Icone";
import { rotuloCtrl } from "../comum/modificador";

interface Props {
  texto: string;
  aoMudar: (texto: string) => void;
  /** Enter: opens the first match, when there is one. */
  aoConfirmar?: () => void;
  /** ↓: into the results. */
  aoDescer?: () => void;
  campo: Ref<HTMLInputElement>;
}

export function Busca({ texto, aoMudar, aoConfirmar, aoDescer, campo }: Props) {
  return (
    <label className="busca">
      <Icone nome="busca" tamanho={17} />
      <input
        ref={campo}
        className="busca-campo"
        type="text"
        placeholder="Buscar conversa"
        spellCheck={false}
        autoComplete="off"
        value={texto}
        onChange={(evento) => aoMudar(evento.target.value)}
        onKeyDown={(evento) => {
          if (evento.key === "ArrowDown" && aoDescer) {
            evento.preventDefault();
            aoDescer();
            return;
          }
          if (evento.key !== "Enter" || evento.nativeEvent.isComposing || !aoConfirmar) return;
          evento.preventDefault();
          aoConfirmar();
        }}
        data-teste="busca"
      />
      {texto !== "" ? (
        <button type="button" className="busca-limpar" aria-label="Limpar" onClick={() => aoMudar("")}>
          <Icone nome="fechar" tamanho={15} />
        </button>
      ) : (
        <kbd className="tecla">{rotuloCtrl()}K</kbd>
      )}
    </label>
  );
}
