import { useState } from "react";
import { enderecoLocal } from "../../core/midia/locais";
import type { ArquivoLocal, Registro } from "../../registros";
import { Icone } from "../comum/Icone";
import { useFonteTocavel } from "../comum/useFonteTocavel";
import { numero, texto } from "./derivados";

interface Props {
  anexo: Registro;
  local?: ArquivoLocal;
  forma: "redondo" | "gif";
}

/** A round video note or a GIF: plays muted in a loop; the round one takes a click to sound. */
export function Animada({ anexo, local, forma }: Props) {
  const [som, setSom] = useState(false);
  const fonte = enderecoLocal(local?.arquivo) || texto(anexo.url) || null;
  const tocavel = useFonteTocavel(anexo.type === "IMAGE" ? null : fonte);
  if (fonte === null) {
    return <div className="midia-perdida">{forma === "redondo" ? "📹 Vídeo" : "GIF"} não está mais disponível</div>;
  }
  if (forma === "redondo") {
    const poster = enderecoLocal(local?.miniatura) || texto(anexo.thumbnailUrl) || undefined;
    return (
      <button type="button" className="redondo" title={som ? "Tirar o som" : "Ouvir"} onClick={() => setSom((s) => !s)}>
        <video
          src={tocavel.src ?? undefined}
          poster={poster}
          autoPlay
          loop
          muted={!som}
          playsInline
          onError={tocavel.aoErro}
        />
        {!som && (
          <span className="redondo-mudo">
            <Icone nome="mudo" tamanho={12} />
          </span>
        )}
      </button>
    );
  }
  const w = numero(anexo.width);
  const h = numero(anexo.height);
  const estilo = { aspectRatio: String(w && h && w > 0 && h > 0 ? w / h : 4 / 3) };
  return anexo.type === "IMAGE" ? (
    <img className="gif" style={estilo} src={fonte} alt="GIF" draggable={false} />
  ) : (
    <video
      className="gif"
      style={estilo}
      src={tocavel.src ?? undefined}
      autoPlay
      loop
      muted
      playsInline
      onError={tocavel.aoErro}
    />
  );
}
