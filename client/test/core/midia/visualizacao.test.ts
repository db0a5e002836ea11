// Saving and copying the viewer's media through the host bridge, faked at its transport: each command and shell
// service answers from the test, so the calls are checked as the host would receive them.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { copiarFoto, salvarMidia } from "../../../src/core/midia/visualizacao";
import type { Anexo } from "../../../src/registros";

type Args = Record<string, unknown>;

const ponte = vi.hoisted(() => ({
  chamadas: [] as { comando: string; args: Record<string, unknown> }[],
  respostas: new Map<string, (args: Record<string, unknown>) => unknown>(),
}));
vi.mock("../../../src/host/transporte", () => ({
  chamar: async (comando: string, args: Record<string, unknown> = {}) => {
    ponte.chamadas.push({ comando, args: JSON.parse(JSON.stringify(args)) });
    const responder = ponte.respostas.get(comando);
    if (responder === undefined) throw `Comando inesperado: ${comando}`;
    return responder(args);
  },
  enviarAoHost: async () => {
    throw "sem corpo binário aqui";
  },
}));

const responder = (comando: string, resposta: (args: Args) => unknown) => ponte.respostas.set(comando, resposta);
const falhar = (comando: string, texto: unknown) =>
  responder(comando, () => {
    throw texto;
  });
const chamadasDe = (comando: string) => ponte.chamadas.filter((c) => c.comando === comando).map((c) => c.args);
const textos = () => avisos.get().lista.map((a) => [a.tom, a.texto]);

const foto: Anexo = {
  id: "anx-1",
  type: "IMAGE",
  url: "http://servidor.teste/objetos/anx-1",
  thumbnailUrl: "http://servidor.teste/objetos/anx-1-mini",
  mimeType: "image/jpeg",
};
// 5 March 2024, 14:07:09 in São Paulo.
const enviadaEm = "2024-03-05T17:07:09.000Z";

let buscas: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  ponte.chamadas = [];
  ponte.respostas.clear();
  avisos.set({ lista: [] });
  buscas = vi.fn(async () => new Response(""));
  vi.stubGlobal("fetch", buscas);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("saving", () => {
  it("proposes the dated name with its type's filter, writes the file and offers the folder for 5 s", async () => {
    responder("shell/escolher_destino", () => "/home/ana/Imagens/praia.jpg");
    responder("salvar_arquivo", () => null);
    responder("mostrar_na_pasta", () => null);
    await salvarMidia(foto, enviadaEm, "/dados/midia/anx-1.jpg");

    expect(chamadasDe("shell/escolher_destino")).toEqual([
      { nome: "Dovuro Zezirezov 2024-03-05 14.07.09.jpg", filtro: { nome: "JPG", extensoes: ["jpg"] } },
    ]);
    expect(chamadasDe("salvar_arquivo")).toEqual([
      { url: foto.url, local: "/dados/midia/anx-1.jpg", caminho: "/home/ana/Imagens/praia.jpg" },
    ]);
    const [aviso] = avisos.get().lista;
    expect(aviso).toMatchObject({ tom: "ok", texto: "Salvo.", acao: { rotulo: "Mostrar na pasta" } });
    aviso?.acao?.fazer();
    await vi.advanceTimersByTimeAsync(0);
    expect(chamadasDe("mostrar_na_pasta")).toEqual([{ caminho: "/home/ana/Imagens/praia.jpg" }]);

    avisos.set({ lista: [] });
    await salvarMidia(foto, enviadaEm, null);
    await vi.advanceTimersByTimeAsync(4999);
    expect(textos()).toEqual([["ok", "Salvo."]]);
    await vi.advanceTimersByTimeAsync(1);
    expect(textos()).toEqual([]);
  });

  it("sends no address for an attachment without one, and no filter for a name without an extension", async () => {
    responder("shell/escolher_destino", () => "/tmp/leia-me");
    responder("salvar_arquivo", () => null);
    await salvarMidia({ ...foto, url: "", fileName: "leia-me" }, enviadaEm, "/dados/midia/anx-1");
    expect(chamadasDe("shell/escolher_destino")).toEqual([{ nome: "leia-me", filtro: null }]);
    expect(chamadasDe("salvar_arquivo")).toEqual([{ url: null, local: "/dados/midia/anx-1", caminho: "/tmp/leia-me" }]);
  });

  it("does nothing at all when the dialog is cancelled", async () => {
    responder("shell/escolher_destino", () => null);
    await salvarMidia(foto, enviadaEm, null);
    expect(ponte.chamadas.map((c) => c.comando)).toEqual(["shell/escolher_destino"]);
    expect(textos()).toEqual([]);
  });

  it.each([
    ["the dialog", "shell/escolher_destino", "Não deu para abrir o diálogo de salvar."],
    ["the write", "salvar_arquivo", "Sem espaço no disco."],
  ])("shows a failure of %s as an error toast with the host's text", async (_caso, comando, texto) => {
    responder("shell/escolher_destino", () => "/tmp/x.jpg");
    falhar(comando, texto);
    await salvarMidia(foto, enviadaEm, null);
    expect(textos()).toEqual([["erro", texto]]);
  });
});

describe("copying a photo", () => {
  it("fetches an uncached photo into the host's cache, then has the host put it on the clipboard; the page never downloads it", async () => {
    responder("midia_baixar", () => ({ "anx-1": { arquivo: "/dados/midia/anx-1.jpg", miniatura: null } }));
    responder("shell/copiar_imagem", () => null);
    await copiarFoto(foto, null);
    expect(ponte.chamadas.map((c) => c.comando)).toEqual(["midia_baixar", "shell/copiar_imagem"]);
    expect(chamadasDe("midia_baixar")).toEqual([
      { pedidos: [{ id: "anx-1", url: foto.url, thumbnailUrl: foto.thumbnailUrl, mimeType: "image/jpeg" }] },
    ]);
    expect(chamadasDe("shell/copiar_imagem")).toEqual([{ id: "anx-1" }]);
    expect(buscas).not.toHaveBeenCalled();
    expect(textos()).toEqual([["ok", "Foto copiada. É só colar onde quiser."]]);
  });

  it("copies a cached photo straight from the cache", async () => {
    responder("shell/copiar_imagem", () => null);
    await copiarFoto(foto, "/dados/midia/anx-1.jpg");
    expect(ponte.chamadas.map((c) => c.comando)).toEqual(["shell/copiar_imagem"]);
  });

  it.each([
    ["the download fails", { ...foto }, () => falhar("midia_baixar", "HTTP 404")],
    ["the download brings no file", { ...foto }, () => responder("midia_baixar", () => ({}))],
    ["the download answers nothing readable", { ...foto }, () => responder("midia_baixar", () => null)],
    ["the photo has no address", { ...foto, url: null }, () => {}],
  ])("says the photo is gone when %s, without touching the clipboard", async (_caso, anexo, preparar) => {
    preparar();
    responder("shell/copiar_imagem", () => null);
    await copiarFoto(anexo, null);
    expect(chamadasDe("shell/copiar_imagem")).toEqual([]);
    expect(textos()).toEqual([["erro", "A foto não está mais disponível no servidor."]]);
  });

  it.each([
    ["the host's text", "Não deu para ler a imagem.", "Não deu para ler a imagem."],
    ["an error's message", new Error("Falha de conexão"), "Falha de conexão"],
    ["nothing readable", {}, "Não deu para copiar a foto."],
  ])("reports a clipboard failure with %s", async (_caso, erro, texto) => {
    falhar("shell/copiar_imagem", erro);
    await copiarFoto(foto, "/dados/midia/anx-1.jpg");
    expect(textos()).toEqual([["erro", texto]]);
  });
});
