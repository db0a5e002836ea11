import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { formatarTexto, type Trecho, textoSemFormatacao } from "../../src/texto/index";

// Compact form of spans: "text" spans as "flags:text" (flags sorted), links as "link:text>href", mentions "@:text".
function ver(trechos: Trecho[]): string[] {
  return trechos.map((t) => {
    const flags = Object.entries(t.style)
      .filter(([, v]) => v)
      .map(([k]) => k)
      .sort()
      .join("+");
    if (t.kind === "link") return `link${flags && `[${flags}]`}:${t.text}>${t.href}`;
    if (t.kind === "mention") return `@${flags && `[${flags}]`}:${t.text}`;
    return `${flags}:${t.text}`;
  });
}

describe("formatarTexto inline markers", () => {
  it.each([
    ["*bold*", ["bold:bold"]],
    ["a*b*", [":a*b*"]],
    ["*bold *", [":*bold *"]],
    ["**x**", [":*", "bold:x", ":*"]],
    ["*a _b* c_", ["bold:a _b", ": c_"]],
    ["_it_ e ~riscado~", ["italic:it", ": e ", "strike:riscado"]],
    ["`*a*` fim", ["mono:*a*", ": fim"]],
    ["*sem fim", [":*sem fim"]],
    ["*linha\ncontinua*", [":*linha\ncontinua*"]],
    ["*a _b_ c*", ["bold:a ", "bold+italic:b", "bold: c"]],
    ["*a *b* c*", ["bold:a *b", ": c*"]],
    ["(*ok*)", [":(", "bold:ok", ":)"]],
    ["*ok*a", [":*ok*a"]],
    ["* x*", [":* x*"]],
    ["", []],
  ])("%j", (texto, esperado) => {
    expect(ver(formatarTexto(texto))).toEqual(esperado);
  });
});

describe("formatarTexto code blocks", () => {
  it.each([
    ["```\n*a*\n```", ["code+mono:*a*"]],
    ["antes ```x\ny``` depois", [":antes ", "code+mono:x\ny", ": depois"]],
    ["*a ```b* c``` d*", [":*a ", "code+mono:b* c", ": d*"]],
    ["``````", [":``````"]],
    ["```a``````b```", ["code+mono:ab"]],
    ["```\n\n```", ["code+mono:"]],
    ["``` sem fim", [":``` sem fim"]],
  ])("%j", (texto, esperado) => {
    expect(ver(formatarTexto(texto))).toEqual(esperado);
  });
});

describe("formatarTexto spoilers", () => {
  it.each([
    ["||x||", ["spoiler:x"]],
    ["||*a* b||", ["bold+spoiler:a", "spoiler: b"]],
    ["a||x||", [":a||x||"]],
    ["|| x||", [":|| x||"]],
    ["||x ||", [":||x ||"]],
    ["|||x||", [":|", "spoiler:x"]],
    ["||x\ny||", [":||x\ny||"]],
    ["||a||||b||", ["spoiler:ab"]],
  ])("%j", (texto, esperado) => {
    expect(ver(formatarTexto(texto))).toEqual(esperado);
  });
});

describe("formatarTexto links", () => {
  it.each([
    ["veja https://a.com/x.", [":veja ", "link:https://a.com/x>https://a.com/x", ":."]],
    ["(www.site.com.br)", [":(", "link:www.site.com.br>https://www.site.com.br", ":)"]],
    ["HTTP://X.COM", ["link:HTTP://X.COM>HTTP://X.COM"]],
    ["http://a fim", [":http://a fim"]],
    ["http://ab", ["link:http://ab>http://ab"]],
    ["httpſ://ab", [":httpſ://ab"]],
    ['"https://a.b/c"!', [':"', "link:https://a.b/c>https://a.b/c", ':"!']],
    ["*https://a.b*", ["link[bold]:https://a.b>https://a.b"]],
    ["`https://a.b`", ["mono:https://a.b"]],
  ])("%j", (texto, esperado) => {
    expect(ver(formatarTexto(texto))).toEqual(esperado);
  });
});

describe("formatarTexto mentions", () => {
  const nomes = ["Ana", "Ana Maria", "", "Érico"];
  it.each([
    ["@ana maria!", ["@:@ana maria", ":!"]],
    ["oi @ANA.", [":oi ", "@:@ANA", ":."]],
    ["x@ana", [":x@ana"]],
    ["@anabela", [":@anabela"]],
    ["@érico e @Érico", ["@:@érico", ": e ", "@:@Érico"]],
    ["*@ana*", ["@[bold]:@ana"]],
    ["https://x.com/@ana", ["link:https://x.com/@ana>https://x.com/@ana"]],
  ])("%j", (texto, esperado) => {
    expect(ver(formatarTexto(texto, nomes))).toEqual(esperado);
  });

  it("finds no mentions without names", () => {
    expect(ver(formatarTexto("@ana"))).toEqual([":@ana"]);
    expect(ver(formatarTexto("@ana", []))).toEqual([":@ana"]);
  });
});

describe("formatarTexto on any input", () => {
  it("never throws and keeps every character of text without markers", () => {
    const semMarcadores = fc.string({ unit: "grapheme", maxLength: 60 }).map((s) => s.replace(/[*_~`|]/g, ""));
    fc.assert(
      fc.property(semMarcadores, fc.array(fc.string({ maxLength: 8 }), { maxLength: 4 }), (texto, nomes) => {
        expect(
          formatarTexto(texto, nomes)
            .map((t) => t.text)
            .join(""),
        ).toBe(texto);
      }),
      { numRuns: 300 },
    );
  });

  it("never throws on arbitrary text with markers", () => {
    const alfabeto = fc.constantFrom("*", "_", "~", "`", "|", "@", " ", "\n", "a", "1", "w", ".", "h");
    fc.assert(
      fc.property(fc.array(alfabeto, { maxLength: 40 }), (partes) => {
        formatarTexto(partes.join(""), ["a", "a1"]);
        textoSemFormatacao(partes.join(""));
      }),
      { numRuns: 300 },
    );
  });
});

describe("textoSemFormatacao", () => {
  it.each([
    ["*negrito* e _itálico_", "negrito e itálico"],
    ["||a|| e ||b||", "▒▒▒▒▒ e ▒▒▒▒▒"],
    ["||a||||b||", "▒▒▒▒▒"],
    ["||*a* b|| fim", "▒▒▒▒▒ fim"],
    ["```x```", "x"],
  ])("%j gives %j", (texto, esperado) => {
    expect(textoSemFormatacao(texto)).toBe(esperado);
  });
});
