// The media cache as the screens see it: which attachments have their files on this computer, and the address under
// which such a file loads in an image or a video.
import { midiaLocais } from "../../host/comandos";
import { type ArquivoLocal, ehObjeto, type Pedido } from "../../registros";

export { enderecoLocal } from "../../host/asset";

const caminho = (valor: unknown): string | null => (typeof valor === "string" && valor !== "" ? valor : null);

/** The cache's answer per asked id; an id it did not answer is left out. Fails with the host's text. */
export async function lerArquivosLocais(pedidos: readonly Pedido[]): Promise<Record<string, ArquivoLocal>> {
  if (pedidos.length === 0) return {};
  const resposta = await midiaLocais([...pedidos]);
  const locais: Record<string, ArquivoLocal> = {};
  if (!ehObjeto(resposta)) return locais;
  for (const { id } of pedidos) {
    const local = Object.hasOwn(resposta, id) ? resposta[id] : undefined;
    if (ehObjeto(local)) locais[id] = { arquivo: caminho(local.arquivo), miniatura: caminho(local.miniatura) };
  }
  return locais;
}
