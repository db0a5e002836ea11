// Measuring a cached picture or video before it is sent, with the web view's own decoders; the host never decodes
// media. A video is read whole into memory first, so its frames come from a same-origin address and the canvas is
// not tainted when the thumbnail is drawn.
import { midiaReceber } from "../../host/comandos";

const LIMITE_DE_ESPERA_MS = 15000;
const LADO_DA_MINIATURA = 480;

export interface MedidasDeImagem {
  width: number | null;
  height: number | null;
}

export interface MedidasDeVideo extends MedidasDeImagem {
  durationMs: number | null;
  /** Byte size of the thumbnail stored in the cache; 0 when none. */
  miniatura: number;
}

const SEM_MEDIDAS: MedidasDeVideo = { width: null, height: null, durationMs: null, miniatura: 0 };

const positivo = (n: number): number | null => (n > 0 ? n : null);

/** The picture's natural size; null sides when it does not load or reports 0. */
export function medirImagem(endereco: string): Promise<MedidasDeImagem> {
  return new Promise((resolve) => {
    const imagem = new Image();
    imagem.onload = () => resolve({ width: positivo(imagem.naturalWidth), height: positivo(imagem.naturalHeight) });
    imagem.onerror = () => resolve({ width: null, height: null });
    imagem.src = endereco;
  });
}

/** Resolves on `evento`; an error event fails at once, and so does a wait longer than the limit. */
function esperar(video: HTMLVideoElement, evento: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const terminar = (falha: string | null) => {
      clearTimeout(relogio);
      video.removeEventListener(evento, aoChegar);
      video.removeEventListener("error", aoFalhar);
      if (falha === null) resolve();
      else reject(new Error(falha));
    };
    const aoChegar = () => terminar(null);
    const aoFalhar = () => terminar(`O vídeo não carregou (${evento})`);
    const relogio = setTimeout(() => terminar(`O vídeo demorou demais (${evento})`), LIMITE_DE_ESPERA_MS);
    video.addEventListener(evento, aoChegar);
    video.addEventListener("error", aoFalhar);
  });
}

function jpeg(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error("A miniatura não foi gerada"))),
      "image/jpeg",
      0.8,
    );
  });
}

async function medirNoEndereco(temporario: string, localId: string): Promise<MedidasDeVideo> {
  const video = document.createElement("video");
  video.muted = true;
  video.preload = "auto";
  try {
    const metadados = esperar(video, "loadedmetadata");
    video.src = temporario;
    await metadados;
    const duracao = video.duration;
    const width = positivo(video.videoWidth);
    const height = positivo(video.videoHeight);
    const durationMs = Number.isFinite(duracao) ? Math.round(duracao * 1000) : null;

    const busca = esperar(video, "seeked");
    video.currentTime = Math.min(1, duracao / 3);
    await busca;

    const escala = Math.min(1, LADO_DA_MINIATURA / Math.max(width ?? 0, height ?? 0, 1));
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round((width ?? 0) * escala));
    canvas.height = Math.max(1, Math.round((height ?? 0) * escala));
    const contexto = canvas.getContext("2d");
    if (!contexto) throw new Error("Sem canvas para a miniatura");
    contexto.drawImage(video, 0, 0, canvas.width, canvas.height);
    const miniatura = await midiaReceber(localId, "image/jpeg", true, await jpeg(canvas));
    return { width, height, durationMs, miniatura };
  } finally {
    // Lets the web view drop the decoder now rather than when the element is collected.
    video.removeAttribute("src");
    video.load();
  }
}

/**
 * The video's size and length, and its thumbnail stored in the cache under `localId`. Any failure leaves the video
 * with no measures at all and no thumbnail; it is still sent.
 */
export async function medirVideo(endereco: string, localId: string): Promise<MedidasDeVideo> {
  let temporario: string | null = null;
  try {
    const resposta = await fetch(endereco);
    if (!resposta.ok) return SEM_MEDIDAS;
    temporario = URL.createObjectURL(await resposta.blob());
    return await medirNoEndereco(temporario, localId);
  } catch {
    return SEM_MEDIDAS;
  } finally {
    if (temporario !== null) URL.revokeObjectURL(temporario);
  }
}
