// The shell serves the media folder under the asset scheme, so a cached file's host path becomes an address the
// page can load in an image, a video or a fetch.

/** A cached file's path as an address the page can load; none without a path. */
export function enderecoLocal(caminho: string | null | undefined): string | null {
  if (!caminho) return null;
  const barras = caminho.replaceAll("\\", "/");
  return `asset://localhost${barras.startsWith("/") ? "" : "/"}${barras.split("/").map(encodeURIComponent).join("/")}`;
}
