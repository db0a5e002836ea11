import { describe, expect, it } from "vitest";
import {
  cabeNaProfundidade,
  PROFUNDIDADE_DO_REGISTRO,
  semSurrogatosSoltos,
  textoBemFormado,
} from "../../src/registros";

const aninhado = (niveis: number): unknown => (niveis === 0 ? "fundo" : { a: [aninhado(niveis - 1)].flat() });
const emListas = (niveis: number): unknown => (niveis === 0 ? 1 : [emListas(niveis - 1)]);

describe("well-formed texts", () => {
  it.each<[string, string, string]>([
    ["a lone high surrogate", "a\uD800b", "a\uFFFDb"],
    ["a lone low surrogate", "a\uDC00b", "a\uFFFDb"],
    ["a reversed pair", "a\uDC00\uD800b", "a\uFFFD\uFFFDb"],
    ["a valid pair, kept", "a\uD83D\uDE00b", "a\uD83D\uDE00b"],
    ["a high surrogate at the end", "fim\uD83D", "fim\uFFFD"],
    ["a low surrogate at the start", "\uDE00início", "\uFFFDinício"],
    ["a lone one beside a valid pair", "\uD83D\uD83D\uDE00", "\uFFFD\uD83D\uDE00"],
    ["nothing but two high surrogates", "\uD800\uDBFF", "\uFFFD\uFFFD"],
    ["plain text", "Olá, tudo bem?", "Olá, tudo bem?"],
    ["the empty text", "", ""],
  ])("%s", (_caso, texto, esperado) => {
    expect(textoBemFormado(texto)).toBe(esperado);
    expect(JSON.stringify(textoBemFormado(texto))).not.toMatch(/\\ud[89a-f]/i);
  });
});

describe("values from the server", () => {
  it("have every text and key made well formed, however deep", () => {
    const valor = JSON.parse(
      '{"messages":[{"content":"oi\\ud800","meta":{"k\\udc00":["x\\ud83d"]}},{"content":"ok"}]}',
    );
    expect(semSurrogatosSoltos(valor)).toEqual({
      messages: [{ content: "oi\uFFFD", meta: { "k\uFFFD": ["x\uFFFD"] } }, { content: "ok" }],
    });
  });

  it("keep what was clean as the very same objects", () => {
    const limpa = { content: "ok", reactions: [{ emoji: "👍" }] };
    const valor = { messages: [limpa, { content: "\uD800" }], cursor: "k1" };
    const resultado = semSurrogatosSoltos(valor);
    expect(resultado).not.toBe(valor);
    expect(resultado.messages[0]).toBe(limpa);
    const semNada = { messages: [limpa] };
    expect(semSurrogatosSoltos(semNada)).toBe(semNada);
  });

  it("keep a __proto__ key a key of its own", () => {
    const valor = JSON.parse('{"__proto__":{"x":"\\ud800"}}');
    const resultado = semSurrogatosSoltos(valor) as Record<string, unknown>;
    expect(Object.getPrototypeOf(resultado)).toBe(Object.prototype);
    expect(Object.hasOwn(resultado, "__proto__")).toBe(true);
    expect(Object.getOwnPropertyDescriptor(resultado, "__proto__")?.value).toEqual({ x: "\uFFFD" });
  });

  it("survive nesting far past any record the host takes", () => {
    expect(() => semSurrogatosSoltos(JSON.parse(`${"[".repeat(5000)}"\\ud800"${"]".repeat(5000)}`))).not.toThrow();
  });
});

describe("the depth of a record", () => {
  it.each<[string, unknown, boolean]>([
    ["a text", "oi", true],
    ["a record at the limit", aninhado(PROFUNDIDADE_DO_REGISTRO / 2), true],
    ["lists at the limit", emListas(PROFUNDIDADE_DO_REGISTRO), true],
    ["lists one level past it", emListas(PROFUNDIDADE_DO_REGISTRO + 1), false],
    ["far past it", emListas(5000), false],
  ])("%s", (_caso, valor, cabe) => {
    expect(cabeNaProfundidade(valor)).toBe(cabe);
  });

  it("counts an empty object or list as one level", () => {
    expect(cabeNaProfundidade({}, 1)).toBe(true);
    expect(cabeNaProfundidade({ a: [] }, 1)).toBe(false);
  });
});
