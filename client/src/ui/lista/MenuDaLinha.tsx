import { useEffect, useRef } from "react";
import { arquivarConversa, fixarConversa, silenciarConversa } from "../../core/envio/operacoes";
import type { Conversa } from "../../registros/conversa";
import { useCamada } from "../comum/camadas";
import { Icone } from "../comum/Icone";
import { moverNoMenu } from "../comum/menuPorTeclas";

interface Props {
  conversa: Conversa;
  /** The row's box on screen, which the menu opens under. */
  sob: DOMRect;
  aoAbrir: (id: string) => void;
  aoFechar: () => void;
}

/** A row's menu, opened from the keyboard: open, pin, mute or archive the conversation without opening it first. */
export function MenuDaLinha({ conversa: c, sob, aoAbrir, aoFechar }: Props) {
  const caixa = useRef<HTMLDivElement>(null);
  useCamada("menu", true, aoFechar, [caixa]);
  useEffect(() => {
    caixa.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, []);
  const fazer = (acao: () => unknown) => () => {
    aoFechar();
    void acao();
  };
  const itens: [string, string, () => unknown][] = [
    ["Abrir", "conversas", () => aoAbrir(c.id)],
    [c.isPinned ? "Desafixar" : "Fixar", "fixar", () => fixarConversa(c.id, !c.isPinned)],
    [c.isMuted ? "Reativar notificações" : "Silenciar", "mudo", () => silenciarConversa(c.id, !c.isMuted)],
    [c.isArchived ? "Desarquivar" : "Arquivar", "arquivo", () => arquivarConversa(c.id, !c.isArchived)],
  ];
  return (
    <div
      ref={caixa}
      className="menu vidro menu-da-linha"
      role="menu"
      aria-label={c.title || "Conversa"}
      style={{ top: sob.bottom - 8, left: sob.left + 24 }}
      onKeyDown={moverNoMenu}
      data-teste="menu-da-linha"
    >
      {itens.map(([rotulo, icone, acao]) => (
        <button type="button" role="menuitem" key={icone} className="menu-item" onClick={fazer(acao)}>
          <Icone nome={icone} tamanho={16} />
          <span>{rotulo}</span>
        </button>
      ))}
    </div>
  );
}
