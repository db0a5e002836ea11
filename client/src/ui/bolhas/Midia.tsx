import { useState } from "react";
import { enderecoLocal } from "../../core/midia/locais";
import type { ArquivoLocal, Registro } from "../../registros";
import { duracao } from "../../texto/formatos";
import { Icone } from "../comum/Icone";
import { numero, texto } from "./derivados";

interface Props {
  anexo: Registro;
  local?: ArquivoLocal;
  sozinho: boolean;
  /** Opens the media viewer at this attachment; without a viewer the tile is only a picture. */
  aoAbrir?: () => void;
}

function proporcao(anexo: Registro, video: boolean): number {
  const w = numero(anexo.width);
  const h = numero(anexo.height);
  const base = w && h && w > 0 && h > 0 ? w / h : video ? 16 / 9 : 4 / 3;
  return Math.min(1.8, Math.max(0.6, base));
}

/** A photo or video tile: the cached picture first, the server's thumbnail otherwise. */
export function Midia({ anexo, local, sozinho, aoAbrir }: Props) {
  const video = anexo.type === "VIDEO";
  const miniatura = enderecoLocal(local?.miniatura);
  const fonte = video
    ? miniatura || texto(anexo.thumbnailUrl) || null
    : enderecoLocal(local?.arquivo) || miniatura || texto(anexo.thumbnailUrl) || texto(anexo.url) || null;
  // The failure belongs to one address: a new address gets its own try.
  const [falhou, setFalhou] = useState<string | null>(null);
  if (fonte !== null && falhou === fonte) {
    return <div className="midia-perdida">{video ? "🎥 Vídeo" : "📷 Foto"} não está mais disponível</div>;
  }
  const titulo = video ? "Assistir" : "Ver foto";
  const conteudo = (
    <>
      {fonte ? (
        <img src={fonte} alt="" loading="lazy" draggable={false} onError={() => setFalhou(fonte)} />
      ) : (
        <span className="midia-vazia" />
      )}
      {video && (
        <span className="midia-play">
          <span className="midia-play-botao">
            <Icone nome="play" tamanho={24} traco={2} />
          </span>
          {numero(anexo.durationMs) !== null && <small>{duracao(numero(anexo.durationMs))}</small>}
        </span>
      )}
    </>
  );
  const estilo = sozinho ? { aspectRatio: String(proporcao(anexo, video)) } : undefined;
  return aoAbrir ? (
    <button type="button" className="midia" title={titulo} style={estilo} onClick={aoAbrir}>
      {conteudo}
    </button>
  ) : (
    <div className="midia" title={titulo} style={estilo}>
      {conteudo}
    </div>
  );
}
