// Preparing picked and dropped files against an in-memory media cache that answers as the host does: an id becomes
// provisional as soon as a store under it starts, even when the store then fails, and only deleting it clears it.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { prepararArquivos } from "../../../src/core/midia/preparo";

const MIB = 1024 * 1024;

const cache = vi.hoisted(() => {
  const estado = {
    /** Picked paths the host cannot read (answer text) or reads with a given size. */
    origens: new Map<string, number | string>(),
    /** Ids whose midia_receber fails with this text. */
    falhaAoReceber: null as string | null,
    /** midia_locais answers nothing on disk for these MIME types. */
    semArquivo: new Set<string>(),
    provisorios: new Set<string>(),
    arquivos: new Map<string, { mime: string; bytes: number[] }>(),
  };
  const midiaPreparar = vi.fn(async (origem: string, id: string, mime: string, limite: number) => {
    estado.provisorios.add(id);
    const tamanho = estado.origens.get(origem) ?? 1000;
    if (typeof tamanho === "string") throw tamanho;
    if (tamanho > limite) throw "GRANDE";
    estado.arquivos.set(id, { mime, bytes: [] });
    return tamanho;
  });
  const midiaReceber = vi.fn(async (id: string, mime: string, _miniatura: boolean, bytes: Blob | ArrayBuffer) => {
    estado.provisorios.add(id);
    if (estado.falhaAoReceber !== null) throw estado.falhaAoReceber;
    const lidos = [...new Uint8Array(bytes instanceof Blob ? await bytes.arrayBuffer() : bytes)];
    estado.arquivos.set(id, { mime, bytes: lidos });
    return lidos.length;
  });
  const midiaLocais = vi.fn(async (pedidos: { id: string; mimeType: string }[]) =>
    Object.fromEntries(
      pedidos.map((p) => [
        p.id,
        {
          arquivo: estado.arquivos.has(p.id) && !estado.semArquivo.has(p.mimeType) ? `/dados/midia/c 1/${p.id}` : null,
          miniatura: null,
        },
      ]),
    ),
  );
  const midiaApagar = vi.fn(async (ids: string[]) => {
    for (const id of ids) {
      estado.provisorios.delete(id);
      estado.arquivos.delete(id);
    }
    return null;
  });
  return { estado, midiaPreparar, midiaReceber, midiaLocais, midiaApagar };
});
vi.mock("../../../src/host/comandos", () => cache);

const medidas = vi.hoisted(() => ({
  medirImagem: vi.fn(async (_endereco: string) => ({ width: 800, height: 600 })),
  medirVideo: vi.fn(async (_endereco: string, _id: string) => ({
    width: 1920,
    height: 1080,
    durationMs: 4500,
    miniatura: 321,
  })),
}));
vi.mock("../../../src/core/midia/medidas", () => medidas);

function largado(nome: string, type: string, conteudo = "abc", tamanho?: number): File {
  const arquivo = new File([conteudo], nome, { type });
  if (tamanho !== undefined) Object.defineProperty(arquivo, "size", { value: tamanho });
  return arquivo;
}

const tipoTexto = (nome: string) => `"${nome}" não é um tipo de arquivo que dá para mandar.`;
const grandeTexto = (nome: string) => `"${nome}" é grande demais para enviar.`;
const lerTexto = (nome: string) => `Não deu para ler "${nome}".`;

beforeEach(() => {
  vi.clearAllMocks();
  cache.estado.origens.clear();
  cache.estado.falhaAoReceber = null;
  cache.estado.semArquivo.clear();
  cache.estado.provisorios.clear();
  cache.estado.arquivos.clear();
});

describe("names and types", () => {
  it.each([
    ["/home/ana/Fotos/FOTO.JPG", "FOTO.JPG", "image/jpeg", "IMAGE", 20 * MIB],
    ["C:\\Users\\ana\\Relatorio Final.PDF", "Relatorio Final.PDF", "application/pdf", "DOCUMENT", 100 * MIB],
    ["/tmp/clipe.Mov", "clipe.Mov", "video/quicktime", "VIDEO", 200 * MIB],
    ["/tmp/a.b.3gp", "a.b.3gp", "video/3gpp", "VIDEO", 200 * MIB],
    [
      "/tmp/contas.xlsx",
      "contas.xlsx",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      "DOCUMENT",
      100 * MIB,
    ],
  ])("a picked %s is copied by the host as %s, %s", async (origem, nome, mime, type, limite) => {
    const { arquivos, recusados } = await prepararArquivos([origem]);

    expect(recusados).toEqual([]);
    expect(arquivos).toEqual([expect.objectContaining({ nome, mime, type, tamanho: 1000 })]);
    expect(arquivos[0]?.localId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(cache.midiaPreparar).toHaveBeenCalledWith(origem, arquivos[0]?.localId, mime, limite);
  });

  it.each([
    ["foto", "image/png", "image/png"],
    ["nota.TXT", "application/octet-stream", "text/plain"],
    ["gravacao.mp4", "", "video/mp4"],
  ])("a dropped %s typed %j is sent as %s", async (nome, tipo, mime) => {
    const { arquivos, recusados } = await prepararArquivos([largado(nome, tipo, "olá")]);

    expect(recusados).toEqual([]);
    expect(arquivos).toEqual([expect.objectContaining({ nome, mime, tamanho: 4 })]);
    const id = arquivos[0]?.localId as string;
    expect(cache.midiaReceber).toHaveBeenCalledWith(id, mime, false, expect.anything());
    expect(cache.estado.arquivos.get(id)?.bytes).toEqual([...new TextEncoder().encode("olá")]);
  });

  it.each<[string | File, string]>([
    ["/tmp/instalador.exe", "instalador.exe"],
    ["/tmp/LEIAME", "LEIAME"],
    ["/tmp/pasta/", "arquivo"],
    [largado("programa.exe", "application/x-msdownload"), "programa.exe"],
    [largado("pagina.html", "text/html"), "pagina.html"],
    [largado("x.constructor", ""), "x.constructor"],
    [largado("foto.", "image/bmp"), "foto."],
  ])("refuses %s by its type, without touching the cache", async (fonte, nome) => {
    expect(await prepararArquivos([fonte])).toEqual({ arquivos: [], recusados: [tipoTexto(nome)] });
    expect(cache.midiaPreparar).not.toHaveBeenCalled();
    expect(cache.midiaReceber).not.toHaveBeenCalled();
  });
});

describe("refusals after the copy leave nothing in the cache", () => {
  it("refuses a picked file the host finds too large", async () => {
    cache.estado.origens.set("/fotos/grande.jpg", 25_000_000);

    expect(await prepararArquivos(["/fotos/grande.jpg"])).toEqual({
      arquivos: [],
      recusados: [grandeTexto("grande.jpg")],
    });
    expect(cache.midiaApagar).toHaveBeenCalledWith([cache.midiaPreparar.mock.calls[0]?.[1]]);
    expect(cache.estado.provisorios.size).toBe(0);
  });

  it("refuses a dropped file above its limit without sending it, and takes one at the limit", async () => {
    const acima = largado("filme.webm", "video/webm", "x", 200 * MIB + 1);
    const noLimite = largado("foto.gif", "image/gif", "x", 20 * MIB);

    const { arquivos, recusados } = await prepararArquivos([acima, noLimite]);

    expect(recusados).toEqual([grandeTexto("filme.webm")]);
    expect(arquivos.map((a) => a.nome)).toEqual(["foto.gif"]);
    expect(cache.midiaReceber).toHaveBeenCalledTimes(1);
    expect(cache.estado.provisorios).toEqual(new Set([arquivos[0]?.localId]));
  });

  const escolhido = () => "/docs/x.pdf";
  const solto = () => largado("x.pdf", "application/pdf");
  it.each([
    [
      "the host cannot read a picked file",
      escolhido,
      () => cache.estado.origens.set("/docs/x.pdf", "Não deu para ler o arquivo escolhido."),
    ],
    [
      "the host cannot write a dropped file",
      solto,
      () => (cache.estado.falhaAoReceber = "Não deu para gravar o arquivo: disco cheio"),
    ],
    ["the cache has no file for a picked one", escolhido, () => cache.estado.semArquivo.add("application/pdf")],
    ["the cache has no file for a dropped one", solto, () => cache.estado.semArquivo.add("application/pdf")],
    ["the cache cannot be asked", escolhido, () => cache.midiaLocais.mockRejectedValueOnce("Nenhuma conta aberta")],
  ])("refuses as unreadable when %s", async (_caso, fonte, preparar) => {
    preparar();

    expect(await prepararArquivos([fonte()])).toEqual({ arquivos: [], recusados: [lerTexto("x.pdf")] });
    expect(cache.midiaApagar).toHaveBeenCalledTimes(1);
    expect(cache.estado.provisorios.size).toBe(0);
  });

  it("refuses a dropped file whose bytes cannot be read", async () => {
    const ilegivel = largado("y.csv", "text/csv");
    ilegivel.arrayBuffer = () => Promise.reject(new DOMException("removido", "NotReadableError"));

    expect(await prepararArquivos([ilegivel])).toEqual({ arquivos: [], recusados: [lerTexto("y.csv")] });
    expect(cache.midiaReceber).not.toHaveBeenCalled();
  });

  it("still refuses when deleting the provisional media fails", async () => {
    cache.estado.origens.set("/v/longo.mp4", "GRANDE");
    cache.midiaApagar.mockRejectedValueOnce("Arquivo fora da pasta de mídia");

    expect(await prepararArquivos(["/v/longo.mp4"])).toEqual({ arquivos: [], recusados: [grandeTexto("longo.mp4")] });
  });
});

describe("measures", () => {
  it("measures a picture from its cached file's asset address", async () => {
    const { arquivos } = await prepararArquivos(["/fotos/praia.png"]);

    const id = arquivos[0]?.localId as string;
    expect(medidas.medirImagem).toHaveBeenCalledWith(`asset://localhost/dados/midia/c%201/${id}`);
    expect(arquivos[0]).toMatchObject({ width: 800, height: 600, durationMs: null, miniatura: 0 });
  });

  it("measures a video and keeps its thumbnail size", async () => {
    const { arquivos } = await prepararArquivos(["/v/festa.mp4"]);

    const id = arquivos[0]?.localId as string;
    expect(medidas.medirVideo).toHaveBeenCalledWith(`asset://localhost/dados/midia/c%201/${id}`, id);
    expect(arquivos[0]).toMatchObject({ width: 1920, height: 1080, durationMs: 4500, miniatura: 321 });
  });

  it("accepts a video that could not be measured, with no measures and no thumbnail", async () => {
    medidas.medirVideo.mockResolvedValueOnce({ width: null, height: null, durationMs: null, miniatura: 0 } as never);

    const { arquivos, recusados } = await prepararArquivos(["/v/estranho.webm"]);

    expect(recusados).toEqual([]);
    expect(arquivos).toEqual([
      expect.objectContaining({ nome: "estranho.webm", width: null, height: null, durationMs: null, miniatura: 0 }),
    ]);
  });

  it("leaves a document unmeasured", async () => {
    const { arquivos } = await prepararArquivos(["/d/ata.odt"]);

    expect(arquivos[0]).toMatchObject({ width: null, height: null, durationMs: null, miniatura: 0 });
    expect(medidas.medirImagem).not.toHaveBeenCalled();
    expect(medidas.medirVideo).not.toHaveBeenCalled();
  });
});

it("keeps the given order, and a refusal never stops the files after it", async () => {
  cache.estado.origens.set("/f/enorme.jpg", 30 * MIB);
  cache.estado.origens.set("/f/sumiu.pdf", "Não deu para ler o arquivo escolhido.");

  const { arquivos, recusados } = await prepararArquivos([
    "/f/um.jpg",
    "/f/virus.exe",
    largado("dois.pdf", "application/pdf"),
    "/f/enorme.jpg",
    "/f/sumiu.pdf",
    "/f/tres.mp4",
  ]);

  expect(arquivos.map((a) => a.nome)).toEqual(["um.jpg", "dois.pdf", "tres.mp4"]);
  expect(new Set(arquivos.map((a) => a.localId)).size).toBe(3);
  expect(recusados).toEqual([tipoTexto("virus.exe"), grandeTexto("enorme.jpg"), lerTexto("sumiu.pdf")]);
  expect(cache.estado.provisorios).toEqual(new Set(arquivos.map((a) => a.localId)));
});
