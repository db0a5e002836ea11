import { describe, expect, it } from "vitest";
import type { ArquivoPreparado } from "../../../src/core/midia/anexos";
import { mensagensDosArquivos } from "../../../src/ui/conversa/mensagensDosArquivos";

const arquivo = (localId: string, type: ArquivoPreparado["type"]): ArquivoPreparado => ({
  localId,
  type,
  nome: localId,
  mime: "application/octet-stream",
  tamanho: 1,
  width: null,
  height: null,
  durationMs: null,
  miniatura: 0,
});
const varios = (prefixo: string, type: ArquivoPreparado["type"], n: number) =>
  Array.from({ length: n }, (_, i) => arquivo(`${prefixo}${i + 1}`, type));

const todas = { viewOnce: true, spoiler: true, silent: true };
const alvo = { id: 7 };

describe("splitting the pending files into messages", () => {
  it.each<[string, ArquivoPreparado[], string[][]]>([
    [
      "photos by ten, each video alone, documents by ten, in that order",
      [...varios("d", "DOCUMENT", 11), ...varios("v", "VIDEO", 2), ...varios("f", "IMAGE", 12)],
      [
        ["IMAGE", ...varios("f", "IMAGE", 10).map((a) => a.localId)],
        ["IMAGE", "f11", "f12"],
        ["VIDEO", "v1"],
        ["VIDEO", "v2"],
        ["DOCUMENT", ...varios("d", "DOCUMENT", 10).map((a) => a.localId)],
        ["DOCUMENT", "d11"],
      ],
    ],
    ["only documents", varios("d", "DOCUMENT", 2), [["DOCUMENT", "d1", "d2"]]],
    [
      "a video and a document",
      [arquivo("d1", "DOCUMENT"), arquivo("v1", "VIDEO")],
      [
        ["VIDEO", "v1"],
        ["DOCUMENT", "d1"],
      ],
    ],
  ])("%s", (_caso, arquivos, esperadas) => {
    const mensagens = mensagensDosArquivos(arquivos, "legenda", todas, alvo);
    expect(mensagens.map((m) => [m.tipo, ...m.arquivos.map((a) => a.localId)])).toEqual(esperadas);
    // The caption and the reply target go with the first message only.
    expect(mensagens.map((m) => m.legenda)).toEqual(esperadas.map((_m, i) => (i === 0 ? "legenda" : "")));
    expect(mensagens.map((m) => m.alvo)).toEqual(esperadas.map((_m, i) => (i === 0 ? alvo : null)));
  });

  it("gives documents only the silent option", () => {
    const [foto, documento] = mensagensDosArquivos([arquivo("f", "IMAGE"), arquivo("d", "DOCUMENT")], "", todas, null);
    expect(foto?.opcoes).toEqual(todas);
    expect(documento?.opcoes).toEqual({ silent: true });
  });
});
