// A video or a sound whose address the web view's player cannot read (a cached file, on WebKitGTK) gets one more
// try from an in-memory copy before it counts as unavailable. `trocada` says the copy is playing in its place, so
// the element can start it (a source set after the user's click does not start by itself).
import { useEffect, useRef, useState } from "react";
import { copiaTocavel, liberarCopia } from "../../core/midia/copiaTocavel";

export function useFonteTocavel(fonte: string | null, falhar: () => void = () => {}) {
  const [copia, setCopia] = useState<{ de: string; para: string } | null>(null);
  const pedido = useRef<AbortController | null>(null);
  useEffect(() => () => pedido.current?.abort(), []);
  useEffect(() => (copia === null ? undefined : () => liberarCopia(copia.para)), [copia]);
  const src = copia !== null && copia.de === fonte ? copia.para : fonte;

  const aoErro = () => {
    if (fonte === null || !fonte.startsWith("asset:") || src !== fonte) {
      falhar();
      return;
    }
    pedido.current?.abort();
    const controle = new AbortController();
    pedido.current = controle;
    copiaTocavel(fonte, controle.signal).then(
      (para) => {
        if (controle.signal.aborted) liberarCopia(para);
        else setCopia({ de: fonte, para });
      },
      () => {
        if (!controle.signal.aborted) falhar();
      },
    );
  };
  return { src, aoErro, trocada: src !== fonte };
}
