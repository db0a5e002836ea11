import { useEffect, useRef, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { mudarModoLento, mudarTemporarias } from "../../core/envio/operacoes";
import type { Conversa } from "../../registros/conversa";
import { descreverPrazo } from "../../texto/formatos";
import { useCamada } from "../comum/camadas";
import { Icone } from "../comum/Icone";
import type { Regras } from "./regras";

type Pagina = "principal" | "temporarias" | "lento";

const PRAZOS_TEMPORARIAS = [null, 3600, 86400, 604800, 2592000, 7776000] as const;
const PRAZOS_LENTO = [null, 10, 30, 60, 300, 900, 3600] as const;

const opcao = (c: Conversa, campo: string): number | null => {
  const opcoes = c.options;
  const valor = typeof opcoes === "object" && opcoes !== null ? (opcoes as Record<string, unknown>)[campo] : null;
  return typeof valor === "number" ? valor : null;
};

interface Props {
  conversa: Conversa;
  regras: Regras;
  /** Opens the search inside the conversation. */
  aoBuscar: () => void;
}

/** The conversation's options (temporary messages and slow mode, each on its own page) and its search. */
export function MenuDaConversa({ conversa: c, regras, aoBuscar }: Props) {
  const [pagina, setPagina] = useState<Pagina | null>(null);
  const ancora = useRef<HTMLSpanElement>(null);
  const caixa = useRef<HTMLDivElement>(null);
  const botao = useRef<HTMLButtonElement>(null);
  const aberto = pagina !== null;
  useCamada("menu", aberto, () => setPagina(null), [ancora]);
  // Each page starts the keyboard at its first choice, so Enter and Tab walk it without the pointer.
  useEffect(() => {
    if (pagina !== null) caixa.current?.querySelector("button")?.focus();
  }, [pagina]);
  // Closing takes the focused choice away with the menu: the keyboard goes back to the button that opened it, unless
  // a press outside already gave it to something else.
  useEffect(() => {
    if (!aberto) return;
    const abridor = botao.current;
    return () => {
      const foco = document.activeElement;
      if (foco === null || foco === document.body) abridor?.focus();
    };
  }, [aberto]);
  const ttl = opcao(c, "messageTtlSeconds");
  // A member who left keeps the search, not the options.
  const temporarias = regras.temporarias && !c.leftAt;
  const modoLento = regras.modoLento && !c.leftAt;
  const lento = opcao(c, "slowModeSeconds");

  const escolher = async (qual: "temporarias" | "lento", segundos: number | null) => {
    setPagina(null);
    const rotulo = segundos === null ? "" : descreverPrazo(segundos);
    if (qual === "temporarias") {
      if (await mudarTemporarias(c.id, segundos)) {
        avisar("ok", segundos === null ? "Temporárias desligadas" : `Temporárias ligadas: ${rotulo}`);
      }
    } else if (await mudarModoLento(c.id, segundos)) {
      avisar("ok", segundos === null ? "Modo lento desligado" : `Modo lento ligado: ${rotulo}`);
    }
  };

  const escolhas = (qual: "temporarias" | "lento") => {
    const prazos = qual === "temporarias" ? PRAZOS_TEMPORARIAS : PRAZOS_LENTO;
    const atual = qual === "temporarias" ? ttl : lento;
    const desligado = qual === "temporarias" ? "Desligadas" : "Desligado";
    return prazos.map((s) => (
      <button type="button" role="menuitem" key={s ?? 0} className="menu-item" onClick={() => void escolher(qual, s)}>
        <span>{s === null ? desligado : descreverPrazo(s)}</span>
        {atual === s && <Icone nome="check" tamanho={16} />}
      </button>
    ));
  };

  return (
    <span className="menu-ancora" ref={ancora}>
      <button
        ref={botao}
        type="button"
        className="botao-icone"
        title="Mais opções"
        aria-expanded={aberto}
        onClick={() => setPagina((p) => (p === null ? "principal" : null))}
      >
        <Icone nome="mais" />
      </button>
      {pagina !== null && (
        <div
          ref={caixa}
          className="menu vidro"
          role="menu"
          onMouseLeave={() => setPagina(null)}
          data-teste="menu-conversa"
        >
          {pagina === "principal" && (
            <>
              {temporarias && (
                <button type="button" role="menuitem" className="menu-item" onClick={() => setPagina("temporarias")}>
                  <Icone nome="relogio" tamanho={16} />
                  <span>
                    Mensagens temporárias
                    <small>{ttl === null ? "Desligadas" : descreverPrazo(ttl)}</small>
                  </span>
                </button>
              )}
              {modoLento && (
                <button type="button" role="menuitem" className="menu-item" onClick={() => setPagina("lento")}>
                  <Icone nome="relogio" tamanho={16} />
                  <span>
                    Modo lento
                    <small>{lento === null ? "Desligado" : descreverPrazo(lento)}</small>
                  </span>
                </button>
              )}
              <button
                type="button"
                role="menuitem"
                className="menu-item"
                onClick={() => {
                  setPagina(null);
                  aoBuscar();
                }}
              >
                <Icone nome="busca" tamanho={16} />
                <span>Buscar na conversa</span>
              </button>
            </>
          )}
          {pagina !== "principal" && (
            <button
              type="button"
              role="menuitem"
              className="menu-item menu-voltar"
              onClick={() => setPagina("principal")}
              data-teste="menu-voltar"
            >
              <Icone nome="voltar" tamanho={16} />
              <span>Voltar</span>
            </button>
          )}
          {pagina === "temporarias" && (
            <>
              <p className="menu-nota">As mensagens novas somem desta conversa depois do prazo, para todo mundo.</p>
              {escolhas("temporarias")}
            </>
          )}
          {pagina === "lento" && (
            <>
              <p className="menu-nota">
                Cada participante manda uma mensagem por vez nesse intervalo. Administradores não entram na regra.
              </p>
              {escolhas("lento")}
            </>
          )}
        </div>
      )}
    </span>
  );
}
