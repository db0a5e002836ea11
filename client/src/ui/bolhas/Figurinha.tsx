import { useFigurinhas } from "../../core/preferencias/figurinhas";
import type { Mensagem, Registro } from "../../registros";
import { objeto, texto } from "./derivados";

/** The pack and sticker a sticker message's content names, when it reads as such. */
function lerReferencia(content: unknown): { packId: string; stickerId: string } | null {
  try {
    const dados = objeto(JSON.parse(texto(content)));
    return dados ? { packId: String(dados.packId ?? ""), stickerId: String(dados.stickerId ?? "") } : null;
  } catch {
    return null;
  }
}

/** A sticker: the message's own record, else the one the loaded packs hold; its text when neither has it. */
export function Figurinha({ mensagem }: { mensagem: Mensagem }) {
  const propria = objeto(mensagem.sticker);
  const referencia = propria ? null : lerReferencia(mensagem.content);
  const dosPacotes = useFigurinhas((e) =>
    referencia === null
      ? undefined
      : e.pacotes.find((p) => p.id === referencia.packId)?.stickers.find((f) => f.stickerId === referencia.stickerId),
  );
  const figurinha = propria ?? (dosPacotes as Registro | undefined) ?? null;
  const url = texto(figurinha?.url);
  if (!figurinha || url === "") return <span className="figurinha-texto">🙂 Figurinha</span>;
  const emoji = texto(figurinha.emoji);
  return (
    <img
      className={figurinha.animated ? "figurinha animada" : "figurinha"}
      src={url}
      alt={emoji}
      title={emoji}
      width={150}
      height={150}
      draggable={false}
    />
  );
}
