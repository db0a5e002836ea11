// What server data must lose before the host can take it. A text may hold a lone UTF-16 surrogate (a JSON
// "\ud800" some sender wrote): it is no character, UTF-8 cannot hold it, and the host's strict parser refuses any
// command that carries one, so it becomes U+FFFD where server data enters the client. A record nested deeper than
// the host's parser goes is refused on its own, before it can take its whole batch down with it.

const SURROGATO = /[\uD800-\uDFFF]/;
const SURROGATO_SOLTO = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text with each lone surrogate replaced by U+FFFD; a text without one is answered as it is. */
export function textoBemFormado(texto: string): string {
  return SURROGATO.test(texto) ? texto.replace(SURROGATO_SOLTO, "\uFFFD") : texto;
}

// Below this a value is left as it came, which keeps the walk far from the script's stack limit: no record that
// deep is handed to the host anyway.
const PROFUNDIDADE_DA_LIMPEZA = 512;

/**
 * A JSON value with every text and key well formed. Whatever held no lone surrogate is kept as the very same
 * object, so a clean answer costs one walk and no copy.
 */
export function semSurrogatosSoltos<T>(valor: T): T {
  return limpar(valor, 0) as T;
}

function limpar(valor: unknown, profundidade: number): unknown {
  if (typeof valor === "string") return textoBemFormado(valor);
  if (typeof valor !== "object" || valor === null || profundidade >= PROFUNDIDADE_DA_LIMPEZA) return valor;
  if (Array.isArray(valor)) {
    let copia: unknown[] | null = null;
    for (let i = 0; i < valor.length; i++) {
      const limpo = limpar(valor[i], profundidade + 1);
      if (limpo === valor[i]) continue;
      copia ??= [...valor];
      copia[i] = limpo;
    }
    return copia ?? valor;
  }
  const entradas = Object.entries(valor);
  let mudou = false;
  const limpas = entradas.map(([chave, item]): [string, unknown] => {
    const [novaChave, novo] = [textoBemFormado(chave), limpar(item, profundidade + 1)];
    if (novaChave !== chave || novo !== item) mudou = true;
    return [novaChave, novo];
  });
  // fromEntries defines own properties, so a "__proto__" key stays a key.
  return mudou ? Object.fromEntries(limpas) : valor;
}

/**
 * The deepest nesting of lists and objects in a record the client hands the host. The host's parser takes 256
 * levels for a whole command, and a record rides at most three levels down in one (a conversation's latest message,
 * inside the list of a conversation write).
 */
export const PROFUNDIDADE_DO_REGISTRO = 250;

/** Whether the value nests lists and objects at most `limite` levels deep (a text is 0, `{}` 1). */
export function cabeNaProfundidade(valor: unknown, limite: number = PROFUNDIDADE_DO_REGISTRO): boolean {
  if (typeof valor !== "object" || valor === null) return true;
  if (limite <= 0) return false;
  return Object.values(valor).every((item) => cabeNaProfundidade(item, limite - 1));
}
