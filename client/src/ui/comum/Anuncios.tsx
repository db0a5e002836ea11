// The live region kept for what a screen reader should say unasked: one polite line at a time. Each line is a new
// node, so the same words said twice are said twice.
import { criarLoja, useLoja } from "../../core/comum/loja";

const falas = criarLoja<{ texto: string; vez: number }>({ texto: "", vez: 0 });

export function anunciar(texto: string): void {
  if (texto.trim() === "") return;
  falas.set((f) => ({ texto, vez: f.vez + 1 }));
}

export function Anuncios() {
  const { texto, vez } = useLoja(falas, (f) => f);
  return (
    <div className="so-leitor" aria-live="polite" aria-atomic="true" data-teste="anuncios">
      {vez > 0 && <p key={vez}>{texto}</p>}
    </div>
  );
}
