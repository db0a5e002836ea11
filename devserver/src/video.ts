// The clip behind every VIDEO attachment made up without bytes: a real WebM (VP8) that the desktop's player
// decodes, made once by amostras/video.sh and read from disk on first use. Its size and length are the file's.
import { readFileSync } from "node:fs";

export const VIDEO_AMOSTRA = { mimeType: "video/webm", width: 160, height: 120, durationMs: 2000 } as const;

let bytes: Buffer | null = null;

export function videoWebm(): Buffer {
  bytes ??= readFileSync(new URL("./amostras/video.webm", import.meta.url));
  return bytes;
}
