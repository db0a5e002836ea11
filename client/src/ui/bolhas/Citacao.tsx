import type { Mensagem, Registro } from "../../registros";
import { corDoRemetente } from "../../texto/formatos";
import { numero, objeto, texto } from "./derivados";

interface Props {
  mensagem: Mensagem;
  meta: Registro;
  eu: string;
  minha: boolean;
  aoPular: (id: number) => void;
}

/** The quoted message: a reply in this conversation (a click jumps to it), or one from another conversation. */
export function Citacao({ mensagem, meta, eu, minha, aoPular }: Props) {
  const resposta = objeto(mensagem.replyTo);
  const citado = texto(objeto(meta.quote)?.text);
  if (resposta) {
    const id = numero(resposta.id);
    const quem = resposta.senderId === eu ? "Você" : texto(resposta.senderName);
    return (
      <button
        type="button"
        className="citacao"
        style={{ borderLeftColor: minha ? "#fff" : corDoRemetente(texto(resposta.senderId)) }}
        onClick={() => id !== null && aoPular(id)}
      >
        <span className="citacao-nome">{quem}</span>
        {citado !== "" ? (
          <span className="citacao-trecho">“{citado}”</span>
        ) : (
          <span className="citacao-previa">
            {resposta.deleted ? "Mensagem apagada" : texto(resposta.preview) || "Mídia"}
          </span>
        )}
      </button>
    );
  }
  const de = objeto(meta.replyFrom);
  if (!de) return null;
  const titulo = texto(de.conversationTitle);
  return (
    <div
      className="citacao citacao-fora"
      style={{ borderLeftColor: minha ? "#fff" : corDoRemetente(texto(de.senderId)) }}
    >
      <span className="citacao-nome">
        {de.senderId === eu ? "Você" : texto(de.senderName)}
        {titulo !== "" && ` · ${titulo}`}
      </span>
      {citado !== "" ? (
        <span className="citacao-trecho">“{citado}”</span>
      ) : (
        <span className="citacao-previa">{texto(de.preview) || "Mídia"}</span>
      )}
    </div>
  );
}
