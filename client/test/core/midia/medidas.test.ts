// Measuring a video and drawing its thumbnail. The page here cannot decode media, so the video element's events and
// sizes are played by the test and the canvas only records what it was asked to draw and encode; the waits, the
// arithmetic and the release of the temporary address are the module's own.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { medirVideo } from "../../../src/core/midia/medidas";

const host = vi.hoisted(() => ({
  midiaReceber: vi.fn(async (_id: string, _mime: string, _miniatura: boolean, _bytes: Blob | ArrayBuffer) => 2048),
}));
vi.mock("../../../src/host/comandos", () => host);

const SEM_MEDIDAS = { width: null, height: null, durationMs: null, miniatura: 0 };
const ENDERECO = "asset://localhost/dados/midia/v1.mp4";
const TEMPORARIO = "blob:app://localhost/temporario";
const JPEG = new Blob(["jpeg"], { type: "image/jpeg" });

interface Palco {
  video: HTMLVideoElement | null;
  busca: number | null;
  canvas: { width: number; height: number; desenho: number[]; qualidade: unknown[] } | null;
}
let palco: Palco;
let revogados: string[];

function encenar() {
  palco = { video: null, busca: null, canvas: null };
  const criar = document.createElement.bind(document);
  vi.spyOn(document, "createElement").mockImplementation((nome: string) => {
    const elemento = criar(nome);
    if (nome === "video") {
      palco.video = elemento as HTMLVideoElement;
      Object.defineProperty(elemento, "currentTime", {
        set: (t: number) => {
          palco.busca = t;
        },
      });
    }
    if (nome === "canvas") {
      const canvas = elemento as HTMLCanvasElement;
      const registro = { width: 0, height: 0, desenho: [] as number[], qualidade: [] as unknown[] };
      palco.canvas = registro;
      Object.assign(canvas, {
        getContext: () => ({
          drawImage: (_fonte: unknown, ...caixa: number[]) => {
            registro.width = canvas.width;
            registro.height = canvas.height;
            registro.desenho = caixa;
          },
        }),
        toBlob: (pronto: (b: Blob | null) => void, ...qualidade: unknown[]) => {
          registro.qualidade = qualidade;
          pronto(JPEG);
        },
      });
    }
    return elemento;
  });
}

/** Lets the module's pending promises run until the condition holds. */
async function ate(condicao: () => boolean) {
  for (let i = 0; i < 100 && !condicao(); i++) await Promise.resolve();
  expect(condicao()).toBe(true);
}

async function metadados(duracao: number, largura: number, altura: number) {
  await ate(() => palco.video?.getAttribute("src") === TEMPORARIO);
  const video = palco.video as HTMLVideoElement;
  Object.defineProperty(video, "duration", { value: duracao });
  Object.defineProperty(video, "videoWidth", { value: largura });
  Object.defineProperty(video, "videoHeight", { value: altura });
  video.dispatchEvent(new Event("loadedmetadata"));
  await ate(() => palco.busca !== null);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.clearAllMocks();
  encenar();
  revogados = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => ({ ok: true, blob: async () => new Blob(["video"]) })),
  );
  vi.spyOn(URL, "createObjectURL").mockReturnValue(TEMPORARIO);
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((u: string) => {
    revogados.push(u);
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("a video that loads", () => {
  it.each([
    ["landscape, seeking to 1 s", 10, 1920, 1080, 1, [480, 270], 10000],
    ["portrait and short, seeking to a third", 0.9, 300, 600, 0.3, [240, 480], 900],
    ["smaller than a thumbnail, kept at its size", 2.5, 100, 50, 5 / 6, [100, 50], 2500],
    ["of unknown length", Number.POSITIVE_INFINITY, 640, 480, 1, [480, 360], null],
  ])("is measured %s", async (_caso, duracao, largura, altura, busca, lados, durationMs) => {
    const medindo = medirVideo(ENDERECO, "v1");
    await metadados(duracao, largura, altura);
    expect(palco.busca).toBeCloseTo(busca);
    palco.video?.dispatchEvent(new Event("seeked"));

    expect(await medindo).toEqual({ width: largura, height: altura, durationMs, miniatura: 2048 });
    expect(fetch).toHaveBeenCalledWith(ENDERECO);
    expect(palco.video?.muted).toBe(true);
    expect(palco.video?.preload).toBe("auto");
    expect(palco.canvas).toEqual({
      width: lados[0],
      height: lados[1],
      desenho: [0, 0, ...lados],
      qualidade: ["image/jpeg", 0.8],
    });
    expect(host.midiaReceber).toHaveBeenCalledWith("v1", "image/jpeg", true, JPEG);
    expect(revogados).toEqual([TEMPORARIO]);
  });

  it("reports no size it does not have, and still draws a 1-pixel thumbnail", async () => {
    const medindo = medirVideo(ENDERECO, "v1");
    await metadados(3, 0, 0);
    palco.video?.dispatchEvent(new Event("seeked"));

    expect(await medindo).toEqual({ width: null, height: null, durationMs: 3000, miniatura: 2048 });
    expect(palco.canvas).toMatchObject({ width: 1, height: 1 });
  });
});

describe("a video that fails keeps no measures at all and releases its address", () => {
  it("waits 15000 ms for the metadata, no longer", async () => {
    let pronto = false;
    const medindo = medirVideo(ENDERECO, "v1").finally(() => {
      pronto = true;
    });
    await ate(() => palco.video?.getAttribute("src") === TEMPORARIO);

    await vi.advanceTimersByTimeAsync(14999);
    expect(pronto).toBe(false);
    await vi.advanceTimersByTimeAsync(1);

    expect(await medindo).toEqual(SEM_MEDIDAS);
    expect(revogados).toEqual([TEMPORARIO]);
    expect(host.midiaReceber).not.toHaveBeenCalled();
  });

  it("waits 15000 ms for the seek, no longer", async () => {
    let pronto = false;
    const medindo = medirVideo(ENDERECO, "v1").finally(() => {
      pronto = true;
    });
    await metadados(10, 1920, 1080);

    await vi.advanceTimersByTimeAsync(14999);
    expect(pronto).toBe(false);
    await vi.advanceTimersByTimeAsync(1);

    expect(await medindo).toEqual(SEM_MEDIDAS);
    expect(revogados).toEqual([TEMPORARIO]);
  });

  it("fails at once on an error event", async () => {
    const medindo = medirVideo(ENDERECO, "v1");
    await ate(() => palco.video?.getAttribute("src") === TEMPORARIO);
    palco.video?.dispatchEvent(new Event("error"));

    expect(await medindo).toEqual(SEM_MEDIDAS);
    expect(revogados).toEqual([TEMPORARIO]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("drops the measures already taken when the thumbnail cannot be stored", async () => {
    host.midiaReceber.mockRejectedValueOnce("Não deu para gravar o arquivo: disco cheio");
    const medindo = medirVideo(ENDERECO, "v1");
    await metadados(10, 1920, 1080);
    palco.video?.dispatchEvent(new Event("seeked"));

    expect(await medindo).toEqual(SEM_MEDIDAS);
    expect(revogados).toEqual([TEMPORARIO]);
  });

  it.each([
    ["answers 403", async () => ({ ok: false, blob: async () => new Blob([]) })],
    ["cannot be reached", async () => Promise.reject(new TypeError("Load failed"))],
  ])("gives up when the cached file %s, with no address to release", async (_caso, resposta) => {
    vi.mocked(fetch).mockImplementationOnce(resposta as never);

    expect(await medirVideo(ENDERECO, "v1")).toEqual(SEM_MEDIDAS);
    expect(URL.createObjectURL).not.toHaveBeenCalled();
    expect(revogados).toEqual([]);
  });
});
