// What the media viewer does with the photo or video on screen: save it where the user chooses, and copy a photo to
// the system clipboard. Both report their outcome as toasts and never reject, so the viewer only waits for them.

import { midiaBaixar, mostrarNaPasta, salvarArquivo } from "../../host/comandos";
import { copiarImagem, escolherDestino } from "../../host/servicos";
import { type Anexo, ehObjeto, textoCheio } from "../../registros";
import { extensaoDoNome, type Momento, nomeParaSalvar } from "../../texto";
import { avisar } from "../alertas/avisos";
import { textoDaFalha, textoDoErro } from "../conexao/api";

const SALVO_MS = 5000;
const FOTO_SUMIU = "A foto não está mais disponível no servidor.";
const NAO_COPIOU = "Não deu para copiar a foto.";

const textoOuNulo = (valor: unknown): string | null => (textoCheio(valor) ? valor : null);

/**
 * Asks where to save the attachment and writes it there, from the cached file when there is one, else from its
 * address. A cancelled dialog does nothing; the outcome shows as a toast.
 */
export async function salvarMidia(anexo: Anexo, enviadaEm: Momento | null | undefined, local: string | null) {
  try {
    const nome = nomeParaSalvar(anexo, enviadaEm);
    const extensao = extensaoDoNome(nome);
    const filtro = extensao === null ? null : { nome: extensao.toUpperCase(), extensoes: [extensao.toLowerCase()] };
    const caminho = await escolherDestino(nome, filtro);
    if (caminho === null) return;
    await salvarArquivo(textoOuNulo(anexo.url), local, caminho);
    avisar("ok", "Salvo.", SALVO_MS, {
      rotulo: "Mostrar na pasta",
      fazer: () => {
        mostrarNaPasta(caminho).catch((erro: unknown) => avisar("erro", textoDaFalha(erro)));
      },
    });
  } catch (erro) {
    avisar("erro", textoDaFalha(erro));
  }
}

/**
 * Fetches the full picture into the host's media cache when it is not there yet: the host reads and converts the
 * cached file itself, so the page never downloads the picture. Fails with the text for a photo the server no longer
 * has.
 */
async function garantirNoCache(anexo: Anexo & { id: string }, local: string | null): Promise<void> {
  if (local !== null) return;
  const url = textoOuNulo(anexo.url);
  if (url === null) throw FOTO_SUMIU;
  let baixados: unknown;
  try {
    baixados = await midiaBaixar([
      {
        id: anexo.id,
        url,
        thumbnailUrl: textoOuNulo(anexo.thumbnailUrl),
        mimeType: textoOuNulo(anexo.mimeType) ?? "image/jpeg",
      },
    ]);
  } catch {
    throw FOTO_SUMIU;
  }
  const entrada = ehObjeto(baixados) && Object.hasOwn(baixados, anexo.id) ? baixados[anexo.id] : null;
  const arquivo = ehObjeto(entrada) ? entrada.arquivo : null;
  if (!textoCheio(arquivo)) throw FOTO_SUMIU;
}

/** Puts the photo on the clipboard as a PNG image; the outcome shows as a toast. */
export async function copiarFoto(anexo: Anexo, local: string | null) {
  try {
    const id = textoOuNulo(anexo.id);
    if (id === null) throw FOTO_SUMIU;
    await garantirNoCache({ ...anexo, id }, local);
    await copiarImagem(id);
    avisar("ok", "Foto copiada. É só colar onde quiser.");
  } catch (erro) {
    avisar("erro", typeof erro === "string" && erro !== "" ? erro : textoDoErro(erro, NAO_COPIOU));
  }
}
