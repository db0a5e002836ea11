// Inline formatting of message texts. Pure and total: any text gives spans, nothing throws. The parser looks at one
// UTF-16 code unit at a time, and a position outside the piece being scanned holds nothing.

export interface Estilo {
  bold?: boolean;
  italic?: boolean;
  strike?: boolean;
  mono?: boolean;
  code?: boolean;
  spoiler?: boolean;
}

export type FlagDeEstilo = keyof Estilo;

export interface Trecho {
  kind: "text" | "link" | "mention";
  text: string;
  href?: string;
  style: Estilo;
}

const FLAGS: readonly FlagDeEstilo[] = ["bold", "italic", "strike", "mono", "code", "spoiler"];

const MARCADORES: Record<string, FlagDeEstilo> = { "*": "bold", _: "italic", "~": "strike", "`": "mono" };

const LETRA_OU_NUMERO = /[\p{L}\p{N}]/u;
const ESPACO = /\s/;

function branco(texto: string, i: number): boolean {
  const c = texto[i];
  return c === undefined || ESPACO.test(c);
}

function fronteira(texto: string, i: number): boolean {
  const c = texto[i];
  return c === undefined || !LETRA_OU_NUMERO.test(c);
}

function com(estilo: Estilo, flag: FlagDeEstilo): Estilo {
  return { ...estilo, [flag]: true };
}

/** Step 1: code blocks cut the text, so that no inline marker pairs across one. */
function blocosDeCodigo(texto: string): Trecho[] {
  const saida: Trecho[] = [];
  const bloco = /```([\s\S]+?)```/g;
  let desde = 0;
  for (const achado of texto.matchAll(bloco)) {
    const inicio = achado.index;
    if (inicio > desde) varrer(texto.slice(desde, inicio), {}, saida);
    let dentro = achado[1] ?? "";
    if (dentro.startsWith("\n")) dentro = dentro.slice(1);
    if (dentro.endsWith("\n")) dentro = dentro.slice(0, -1);
    saida.push({ kind: "text", text: dentro, style: { code: true, mono: true } });
    desde = inicio + achado[0].length;
  }
  if (desde < texto.length) varrer(texto.slice(desde), {}, saida);
  return saida;
}

/** Where the spoiler opened at p closes, or -1. Never looks past the end of the line. */
function fimDoSpoiler(texto: string, p: number): number {
  for (let q = p + 2; q + 1 < texto.length; q++) {
    if (texto[q] === "\n") return -1;
    if (q > p + 2 && texto[q] === "|" && texto[q + 1] === "|" && !branco(texto, q - 1) && fronteira(texto, q + 2)) {
      return q;
    }
  }
  return -1;
}

/** Where the marker opened at p closes, or -1. Never looks past the end of the line. */
function fimDoMarcador(texto: string, p: number, marcador: string): number {
  for (let q = p + 1; q < texto.length; q++) {
    if (texto[q] === "\n") return -1;
    if (q > p + 1 && texto[q] === marcador && !branco(texto, q - 1) && fronteira(texto, q + 1)) return q;
  }
  return -1;
}

/** Step 2: the recursive scan of one piece with the style it inherits. */
function varrer(texto: string, estilo: Estilo, saida: Trecho[]): void {
  let solto = "";
  const esvaziar = () => {
    if (solto !== "") saida.push({ kind: "text", text: solto, style: estilo });
    solto = "";
  };
  let p = 0;
  while (p < texto.length) {
    const c = texto[p] as string;
    if (
      c === "|" &&
      texto[p + 1] === "|" &&
      !estilo.spoiler &&
      fronteira(texto, p - 1) &&
      !branco(texto, p + 2) &&
      texto[p + 2] !== "|"
    ) {
      const q = fimDoSpoiler(texto, p);
      if (q >= 0) {
        esvaziar();
        varrer(texto.slice(p + 2, q), com(estilo, "spoiler"), saida);
        p = q + 2;
        continue;
      }
    }
    const flag = MARCADORES[c];
    if (flag !== undefined && !estilo[flag] && fronteira(texto, p - 1) && !branco(texto, p + 1) && texto[p + 1] !== c) {
      const q = fimDoMarcador(texto, p, c);
      if (q >= 0) {
        esvaziar();
        const dentro = texto.slice(p + 1, q);
        if (flag === "mono") saida.push({ kind: "text", text: dentro, style: com(estilo, "mono") });
        else varrer(dentro, com(estilo, flag), saida);
        p = q + 1;
        continue;
      }
    }
    solto += c;
    p++;
  }
  esvaziar();
}

interface Achado {
  inicio: number;
  fim: number;
  trecho: Trecho;
}

// Case-insensitive without the u flag, so that only ASCII letters fold onto "http" and "www".
const LINK = /(?:https?:\/\/|www\.)[^\s<>"']+[^\s<>"'.,;:!?)\]]/gi;

function minusculo(texto: string): string {
  return texto.toLocaleLowerCase("pt-BR");
}

/** Step 3: links and mentions inside one plain span. */
function linksEMencoes(trecho: Trecho, nomes: readonly string[] | null, saida: Trecho[]): void {
  const { text: texto, style } = trecho;
  const achados: Achado[] = [];
  for (const m of texto.matchAll(LINK)) {
    const href = /^http/i.test(m[0]) ? m[0] : `https://${m[0]}`;
    achados.push({ inicio: m.index, fim: m.index + m[0].length, trecho: { kind: "link", text: m[0], href, style } });
  }
  if (nomes !== null && nomes.length > 0) {
    const links = achados.slice();
    let at = texto.indexOf("@");
    while (at >= 0) {
      let proximo = at + 1;
      if (fronteira(texto, at - 1)) {
        const nome = nomes.find((n) => {
          const fim = at + 1 + n.length;
          return fim <= texto.length && minusculo(texto.slice(at + 1, fim)) === minusculo(n) && fronteira(texto, fim);
        });
        const dentroDeLink = links.some((l) => at >= l.inicio && at < l.fim);
        if (nome !== undefined && !dentroDeLink) {
          const fim = at + 1 + nome.length;
          achados.push({ inicio: at, fim, trecho: { kind: "mention", text: texto.slice(at, fim), style } });
          proximo = fim;
        }
      }
      at = texto.indexOf("@", proximo);
    }
  }
  if (achados.length === 0) {
    saida.push(trecho);
    return;
  }
  achados.sort((a, b) => a.inicio - b.inicio);
  let desde = 0;
  for (const a of achados) {
    if (a.inicio < desde) continue;
    if (a.inicio > desde) saida.push({ kind: "text", text: texto.slice(desde, a.inicio), style });
    saida.push(a.trecho);
    desde = a.fim;
  }
  if (desde < texto.length) saida.push({ kind: "text", text: texto.slice(desde), style });
}

function mesmoEstilo(a: Estilo, b: Estilo): boolean {
  return FLAGS.every((f) => Boolean(a[f]) === Boolean(b[f]));
}

/**
 * Turns a message text into styled spans. Names, when given, enable mentions of those display names; the result
 * depends only on the arguments, so callers may memoise it on them.
 */
export function formatarTexto(texto: string, nomes?: readonly string[] | null): Trecho[] {
  const entrada = typeof texto === "string" ? texto : "";
  const validos =
    nomes == null ? null : nomes.filter((n) => typeof n === "string" && n !== "").sort((a, b) => b.length - a.length);
  const comLinks: Trecho[] = [];
  for (const t of blocosDeCodigo(entrada)) {
    if (t.style.mono || t.style.code) comLinks.push(t);
    else linksEMencoes(t, validos, comLinks);
  }
  const saida: Trecho[] = [];
  for (const t of comLinks) {
    const anterior = saida[saida.length - 1];
    if (anterior && anterior.kind === "text" && t.kind === "text" && mesmoEstilo(anterior.style, t.style)) {
      saida[saida.length - 1] = { ...anterior, text: anterior.text + t.text };
    } else {
      saida.push(t);
    }
  }
  return saida;
}

const MASCARA = "▒▒▒▒▒";

/** The text without markers; each run of spoilers becomes one mask so that nothing hidden leaks into previews. */
export function textoSemFormatacao(texto: string): string {
  let saida = "";
  let emSpoiler = false;
  for (const t of formatarTexto(texto)) {
    if (t.style.spoiler) {
      if (!emSpoiler) saida += MASCARA;
      emSpoiler = true;
    } else {
      saida += t.text;
      emSpoiler = false;
    }
  }
  return saida;
}
