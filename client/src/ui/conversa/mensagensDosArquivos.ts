// The pending files of the send dialog as the messages they go out in: photos in groups of up to ten, each video
// alone, documents in groups of up to ten. The caption rides on the first message sent and the reply target on the
// first of photos, else videos, else documents; documents take only the "silent" option.
import type { ArquivoPreparado } from "../../core/midia/anexos";
import type { Registro } from "../../registros";
import type { OpcoesDosArquivos } from "../arquivos/DialogoDeArquivos";

const POR_GRUPO = 10;

export interface MensagemDeArquivos {
  tipo: "IMAGE" | "VIDEO" | "DOCUMENT";
  arquivos: ArquivoPreparado[];
  legenda: string;
  alvo: Registro | null;
  opcoes: Partial<OpcoesDosArquivos>;
}

function emGrupos(arquivos: ArquivoPreparado[]): ArquivoPreparado[][] {
  const grupos: ArquivoPreparado[][] = [];
  for (let i = 0; i < arquivos.length; i += POR_GRUPO) grupos.push(arquivos.slice(i, i + POR_GRUPO));
  return grupos;
}

export function mensagensDosArquivos(
  arquivos: readonly ArquivoPreparado[],
  legenda: string,
  opcoes: OpcoesDosArquivos,
  alvo: Registro | null,
): MensagemDeArquivos[] {
  const fotos = emGrupos(arquivos.filter((a) => a.type === "IMAGE"));
  const videos = arquivos.filter((a) => a.type === "VIDEO").map((a) => [a]);
  const documentos = emGrupos(arquivos.filter((a) => a.type === "DOCUMENT"));
  const midia = { viewOnce: opcoes.viewOnce, spoiler: opcoes.spoiler, silent: opcoes.silent };
  const mensagens: MensagemDeArquivos[] = [
    ...fotos.map((grupo) => ({ tipo: "IMAGE" as const, arquivos: grupo, opcoes: midia })),
    ...videos.map((grupo) => ({ tipo: "VIDEO" as const, arquivos: grupo, opcoes: midia })),
    ...documentos.map((grupo) => ({ tipo: "DOCUMENT" as const, arquivos: grupo, opcoes: { silent: opcoes.silent } })),
  ].map((m, i) => ({ ...m, legenda: i === 0 ? legenda : "", alvo: i === 0 ? alvo : null }));
  return mensagens;
}
