import { describe, expect, it } from "vitest";
import { acharTermo, CONTEXTO_ANTES, trechoDaBusca } from "../../src/texto/trecho";

const marcado = (texto: string, termo: string) => {
  const t = trechoDaBusca(texto, termo);
  return t === null ? null : `${t.antes}[${t.marcado}]${t.depois}`;
};

describe("placing the mark of a hit", () => {
  it.each<[string, string, string, string | null]>([
    ["an accented capital found without accents", "SÃO PAULO chegou", "sao", "[SÃO] PAULO chegou"],
    ["an unaccented text found by an accented term", "a acao foi boa", "ação", "a [acao] foi boa"],
    ["capitals both ways", "Bom Dia", "BOM DIA", "[Bom Dia]"],
    ["inside a word", "paralelepípedo", "lepi", "parale[lepí]pedo"],
    [
      "part of a web address",
      "veja https://www.exemplo.com.br/x",
      "exemplo.com",
      "veja https://www.[exemplo.com].br/x",
    ],
    ["at the very start", "Ação entre amigos", "acao", "[Ação] entre amigos"],
    ["at the very end", "fim da ação", "acao", "fim da [ação]"],
    ["an already decomposed text keeps its marks inside the match", "cafe\u0301 quente", "cafe", "[cafe\u0301] quente"],
    ["a character that grows when folded", "İstanbul é longe", "stan", "İ[stan]bul é longe"],
    ["line breaks become spaces", "linha um\n\nlinha dois", "dois", "linha um linha [dois]"],
    ["not there", "nada aqui", "xyz", null],
    ["an empty term marks nothing", "texto", "  ", null],
  ])("%s", (_caso, texto, termo, esperado) => {
    expect(marcado(texto, termo)).toBe(esperado);
  });

  it("keeps a few words before a match deep in a long text, cut at a word, and cuts the rest", () => {
    const texto = `${"palavra ".repeat(100)}encontrada ${"depois ".repeat(100)}`;
    const t = trechoDaBusca(texto, "ENCONTRADA");
    expect(t?.marcado).toBe("encontrada");
    expect(t?.antes.startsWith("…palavra")).toBe(true);
    expect(t?.antes.length).toBeLessThanOrEqual(CONTEXTO_ANTES + 1);
    expect(t?.depois.endsWith("…")).toBe(true);
    expect(t?.depois.length).toBeLessThan(200);
  });

  it("answers offsets into the text as written, past emoji and accents", () => {
    const texto = "😀 Olá, ÁRVORE!";
    const achado = acharTermo(texto, "arvore");
    expect(achado && texto.slice(achado.inicio, achado.fim)).toBe("ÁRVORE");
  });
});
