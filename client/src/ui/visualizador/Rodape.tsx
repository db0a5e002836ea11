import { useLayoutEffect, useRef } from "react";
import type { ArquivoLocal, Mensagem } from "../../registros";
import { TextoFormatado } from "../bolhas/TextoFormatado";
import { Icone } from "../comum/Icone";
import { rolagem } from "../comum/movimento";
import { ehVideo, type ItemDoVisualizador, miniaturaDe } from "./itens";

interface Props {
  mensagem: Mensagem;
  itens: readonly ItemDoVisualizador[];
  indice: number;
  midia: Readonly<Record<string, ArquivoLocal>>;
  aoEscolher: (indice: number) => void;
}

const localDe = (item: ItemDoVisualizador, midia: Readonly<Record<string, ArquivoLocal>>) => {
  const id = typeof item.anexo.id === "string" ? item.anexo.id : "";
  return id !== "" && Object.hasOwn(midia, id) ? midia[id] : undefined;
};

/** The thumbnails of every item; the current one is marked and kept in view, centred. */
function Tira({ itens, indice, midia, aoEscolher }: Omit<Props, "mensagem">) {
  const tira = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const caixa = tira.current;
    const atual = caixa?.children[indice];
    if (!caixa || !(atual instanceof HTMLElement)) return;
    const esquerda = atual.offsetLeft - (caixa.clientWidth - atual.offsetWidth) / 2;
    caixa.scrollTo?.({ left: Math.max(0, esquerda), behavior: rolagem() });
  }, [indice]);
  return (
    <div className="visor-tira" ref={tira} data-teste="visor-tira">
      {itens.map((item, i) => {
        const figura = miniaturaDe(item, localDe(item, midia));
        const chave = `${item.mensagem.key ?? ""}:${typeof item.anexo.id === "string" ? item.anexo.id : i}`;
        return (
          <button
            key={chave}
            type="button"
            className={`visor-miniatura${i === indice ? " atual" : ""}`}
            aria-current={i === indice ? "true" : undefined}
            aria-label={`${ehVideo(item) ? "Vídeo" : "Foto"} ${i + 1}`}
            onClick={() => aoEscolher(i)}
          >
            {figura !== null && (
              <img
                className="visor-miniatura-figura"
                src={figura}
                alt=""
                loading="lazy"
                draggable={false}
                // A video's own file is no picture: its tile stays a plain one with the play badge.
                onError={(e) => e.currentTarget.classList.add("sem-figura")}
              />
            )}
            {ehVideo(item) && (
              <span className="visor-miniatura-play">
                <Icone nome="play" tamanho={11} traco={2.2} />
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}

/** The bottom band: the message's caption, and the strip when there are several items. */
export function Rodape(p: Props) {
  const legenda = typeof p.mensagem.content === "string" ? p.mensagem.content.trim() : "";
  if (legenda === "" && p.itens.length < 2) return null;
  return (
    <footer className="visor-rodape">
      {legenda !== "" && (
        <p className="visor-legenda selecionavel" data-teste="visor-legenda">
          <TextoFormatado texto={legenda} />
        </p>
      )}
      {p.itens.length > 1 && <Tira itens={p.itens} indice={p.indice} midia={p.midia} aoEscolher={p.aoEscolher} />}
    </footer>
  );
}
