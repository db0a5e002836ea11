import { useRef, useState } from "react";
import { enderecoLocal } from "../../core/midia/locais";
import type { ArquivoLocal, Registro } from "../../registros";
import { duracao } from "../../texto/formatos";
import { Icone } from "../comum/Icone";
import { useFonteTocavel } from "../comum/useFonteTocavel";
import { numero, texto } from "./derivados";

/**
 * A voice note or a song: play, a position bar and one time. The stored length shows at once, and nothing loads
 * before the play button (a native player would show "-:--" and a spinner until it had read the file); while it plays
 * or is paused midway the time is the position.
 */
export function NotaDeVoz({ anexo, local }: { anexo: Registro; local?: ArquivoLocal }) {
  const tocavel = useFonteTocavel(enderecoLocal(local?.arquivo) || texto(anexo.url) || null);
  const audio = useRef<HTMLAudioElement>(null);
  const [tocando, setTocando] = useState(false);
  const [posicao, setPosicao] = useState(0);
  const [lida, setLida] = useState<number | null>(null);
  const total = lida ?? numero(anexo.durationMs);
  const alternar = () => {
    const a = audio.current;
    if (a === null) return;
    if (a.paused) a.play().catch(() => {});
    else a.pause();
  };
  const titulo = tocando ? "Pausar" : "Tocar";
  return (
    <div className="audio">
      <button type="button" className="audio-tocar" title={titulo} aria-label={titulo} onClick={alternar}>
        <Icone nome={tocando ? "pausa" : "play"} tamanho={16} />
      </button>
      <input
        type="range"
        className="audio-barra"
        aria-label="Posição"
        min={0}
        max={total ?? 0}
        step={100}
        value={Math.min(posicao, total ?? 0)}
        disabled={total === null}
        onChange={(e) => {
          const a = audio.current;
          if (a !== null) a.currentTime = Number(e.target.value) / 1000;
        }}
      />
      <small className="audio-tempo">
        {tocando || posicao > 0 ? duracao(posicao) : total === null ? "" : duracao(total)}
      </small>
      {/* biome-ignore lint/a11y/useMediaCaption: voice notes and songs come without captions */}
      <audio
        ref={audio}
        preload="none"
        src={tocavel.src ?? undefined}
        onError={tocavel.aoErro}
        // A copy standing in was asked for by a click on play: it starts by itself.
        onLoadedData={tocavel.trocada ? (e) => e.currentTarget.play().catch(() => {}) : undefined}
        onLoadedMetadata={(e) => {
          const s = e.currentTarget.duration;
          if (Number.isFinite(s) && s > 0) setLida(Math.round(s * 1000));
        }}
        onPlay={() => setTocando(true)}
        onPause={() => setTocando(false)}
        onEnded={() => {
          setTocando(false);
          setPosicao(0);
        }}
        onTimeUpdate={(e) => setPosicao(Math.round(e.currentTarget.currentTime * 1000))}
      />
    </div>
  );
}
