// WebKitGTK's media player hands an address of a custom scheme straight to GStreamer, which has no source for the
// asset scheme, so a cached video or audio file cannot play from its asset address there. Read through the page's
// own loader instead, the file plays from an in-memory copy; the caller releases it when done.

/** An address of an in-memory copy of the cached file behind `endereco`; fails when the file cannot be read. */
export async function copiaTocavel(endereco: string, sinal?: AbortSignal): Promise<string> {
  const resposta = await fetch(endereco, { signal: sinal });
  if (!resposta.ok) throw new Error(`asset ${resposta.status}`);
  return URL.createObjectURL(await resposta.blob());
}

export const liberarCopia = (endereco: string) => URL.revokeObjectURL(endereco);
