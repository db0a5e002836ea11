// Where a search term falls in a message, to mark it in a hit: found as the store's index finds it (accents and
// case aside), then placed back on the text as written, whose accents and capitals the reader sees.

const MARCAS = /[\u0300-\u036f]/g;

/** What a search text is compared as: decomposed, without its accent marks, in small letters. */
export const dobrar = (texto: string) => texto.normalize("NFD").replace(MARCAS, "").toLowerCase();

/**
 * The folded text with, for each of its code units, the offset in `texto` of the character it came from, and one
 * last entry for the end. A character that folds to nothing (a loose accent mark) belongs to the one before it.
 */
function dobrarComOrigem(texto: string): { dobrado: string; origem: number[] } {
  let dobrado = "";
  const origem: number[] = [];
  let i = 0;
  for (const caractere of texto) {
    const d = dobrar(caractere);
    for (let k = 0; k < d.length; k++) origem.push(i);
    dobrado += d;
    i += caractere.length;
  }
  origem.push(texto.length);
  return { dobrado, origem };
}

/** The first place of the term in the text, as offsets into the text as written; null when it is not there. */
export function acharTermo(texto: string, termo: string): { inicio: number; fim: number } | null {
  const procurado = dobrar(termo.trim());
  if (procurado === "") return null;
  const { dobrado, origem } = dobrarComOrigem(texto);
  const s = dobrado.indexOf(procurado);
  if (s < 0) return null;
  return { inicio: origem[s] as number, fim: origem[s + procurado.length] as number };
}

export interface TrechoDaBusca {
  /** Text before the match; starts with "…" when cut. */
  antes: string;
  marcado: string;
  depois: string;
}

/** Characters kept before the match, so it shows near the start of a one-line excerpt. */
export const CONTEXTO_ANTES = 24;
/** Characters kept after it: more than any line shows; the line's end cuts the rest. */
export const CONTEXTO_DEPOIS = 160;

const numaLinha = (texto: string) => texto.replace(/\s+/g, " ");

/**
 * A one-line excerpt around the first match: a few words before it (cut at a word when one starts close enough),
 * the matched text as written, and what follows. Null when the term is not in the text.
 */
export function trechoDaBusca(texto: string, termo: string): TrechoDaBusca | null {
  const achado = acharTermo(texto, termo);
  if (achado === null) return null;
  let corte = Math.max(0, achado.inicio - CONTEXTO_ANTES);
  if (corte > 0) {
    const espaco = texto.slice(corte, achado.inicio).search(/\s/);
    if (espaco >= 0) corte += espaco + 1;
  }
  const antes = numaLinha(texto.slice(corte, achado.inicio)).trimStart();
  const depois = numaLinha(texto.slice(achado.fim, achado.fim + CONTEXTO_DEPOIS)).trimEnd();
  return {
    antes: corte > 0 ? `…${antes}` : antes,
    marcado: numaLinha(texto.slice(achado.inicio, achado.fim)),
    depois: achado.fim + CONTEXTO_DEPOIS < texto.length ? `${depois}…` : depois,
  };
}
