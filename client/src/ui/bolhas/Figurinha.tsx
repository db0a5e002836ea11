import type { Registro } from "../../host/comandos";
import { objeto, texto } from "./derivados";

/** A sticker as sent; a sticker record missing from the message shows as its text. */
export function Figurinha({ mensagem }: { mensagem: Registro }) {
  // The composer's packs are not loaded here yet, so a message without its sticker record has nothing to show.
  const figurinha = objeto(mensagem.sticker);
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
