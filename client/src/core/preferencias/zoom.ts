// The whole window's zoom: the host keeps the level and zooms the view; the page only asks and says where it is.
import { mudarZoom } from "../../host/comandos";
import { avisar, descartarAviso } from "../alertas/avisos";
import { textoDaFalha } from "../conexao/api";

let avisoDoZoom: number | null = null;

/** One step larger (1), smaller (-1) or back to 100 % (0), told in a toast that replaces the previous step's. */
export async function zoomDaJanela(sentido: 1 | -1 | 0): Promise<void> {
  try {
    const nivel = await mudarZoom(sentido);
    if (avisoDoZoom !== null) descartarAviso(avisoDoZoom);
    avisoDoZoom = avisar("info", `Zoom: ${nivel}%`, 1800);
  } catch (erro) {
    avisar("erro", textoDaFalha(erro));
  }
}
