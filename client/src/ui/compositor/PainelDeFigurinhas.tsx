import { type Ref, useEffect, useState } from "react";
import { carregarFigurinhas, type Figurinha, pacotesVisiveis, useFigurinhas } from "../../core/preferencias/figurinhas";
import { Icone } from "../comum/Icone";

const RECENTES = "recentes";

interface Props {
  aoEscolher: (figurinha: Figurinha) => void;
  aoFechar: () => void;
  /** The box, for the layer stack to tell a press inside from one outside. */
  ref?: Ref<HTMLDivElement>;
}

/** The sticker packs and the recent stickers by tab; it closes when the pointer leaves it, and as every popover does. */
export function PainelDeFigurinhas({ aoEscolher, aoFechar, ref }: Props) {
  const pacotes = useFigurinhas((e) => e.pacotes);
  const recentes = useFigurinhas((e) => e.recentes);
  // Null until the user picks a tab: the starting tab then follows the packs as they arrive.
  const [escolhida, setEscolhida] = useState<string | null>(null);

  useEffect(() => {
    void carregarFigurinhas(true);
  }, []);

  const visiveis = pacotesVisiveis(pacotes);
  const aba = escolhida ?? (recentes.length > 0 ? RECENTES : (visiveis[0]?.id ?? RECENTES));
  const itens = aba === RECENTES ? recentes : (visiveis.find((p) => p.id === aba)?.stickers ?? []);

  return (
    <div
      ref={ref}
      className="compositor-figurinhas vidro"
      role="dialog"
      aria-label="Figurinhas"
      onMouseLeave={aoFechar}
    >
      <div className="compositor-abas" role="tablist">
        {recentes.length > 0 && (
          <button
            type="button"
            role="tab"
            aria-selected={aba === RECENTES}
            className={aba === RECENTES ? "botao-icone compositor-aba ligado" : "botao-icone compositor-aba"}
            title="Recentes"
            onClick={() => setEscolhida(RECENTES)}
          >
            <Icone nome="relogio" tamanho={18} />
          </button>
        )}
        {visiveis.map((p) => {
          const capa = p.coverUrl ?? p.stickers[0]?.url ?? undefined;
          return (
            <button
              key={p.id}
              type="button"
              role="tab"
              aria-selected={aba === p.id}
              className={aba === p.id ? "botao-icone compositor-aba ligado" : "botao-icone compositor-aba"}
              title={p.title}
              onClick={() => setEscolhida(p.id)}
            >
              {capa ? <img src={capa} alt="" loading="lazy" /> : null}
            </button>
          );
        })}
      </div>
      {itens.length === 0 ? (
        <div className="compositor-figurinhas-vazio">
          {visiveis.length > 0 ? "Nenhuma figurinha aqui ainda." : "Carregando as figurinhas…"}
        </div>
      ) : (
        <div className="compositor-figurinhas-grade">
          {itens.map((f) => (
            <button
              key={`${f.packId}/${f.stickerId}`}
              type="button"
              className="compositor-figurinha"
              title={f.emoji ?? undefined}
              onClick={() => aoEscolher(f)}
            >
              <img src={f.url ?? undefined} alt={f.emoji ?? ""} loading="lazy" />
            </button>
          ))}
        </div>
      )}
      <p className="compositor-figurinhas-nota">
        Para criar pacotes ou adicionar os de outras pessoas, use o app no celular.
      </p>
    </div>
  );
}
