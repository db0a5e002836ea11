import { memo } from "react";
import type { Mensagem, Registro } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { horaNaLista, type Momento, primeiroNome } from "../../texto/formatos";
import { trechoDaBusca } from "../../texto/trecho";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";

interface Props {
  mensagem: Mensagem;
  /** The hit's conversation, when the list holds it. */
  conversa: Conversa | undefined;
  termo: string;
  eu: string;
  aoAbrir: (mensagem: Mensagem) => void;
}

const nomesDosArquivos = (m: Mensagem): string[] =>
  Array.isArray(m.attachments)
    ? (m.attachments as Registro[]).flatMap((a) => (typeof a?.fileName === "string" ? [a.fileName] : []))
    : [];

/** Where the term shows: the text, else a document's name; the start of the text when the mark cannot be placed. */
function trechoDo(m: Mensagem, termo: string) {
  const conteudo = typeof m.content === "string" ? m.content : "";
  for (const texto of [conteudo, ...nomesDosArquivos(m)]) {
    const trecho = trechoDaBusca(texto, termo);
    if (trecho !== null) return trecho;
  }
  return { antes: conteudo.replace(/\s+/g, " ").slice(0, 160), marcado: "", depois: "" };
}

/** One message hit of the list's search: where it is, who sent it, when, and the words around the match. */
export const Achado = memo(function Achado({ mensagem: m, conversa: c, termo, eu, aoAbrir }: Props) {
  const tipo = c?.type ?? "DIRECT";
  const trecho = trechoDo(m, termo);
  const remetente =
    tipo === "DIRECT" || tipo === "CHANNEL"
      ? ""
      : m.senderId === eu
        ? "Você"
        : primeiroNome(typeof m.senderName === "string" ? m.senderName : "");
  return (
    <button type="button" className="linha achado" data-achado={m.id ?? ""} onClick={() => aoAbrir(m)}>
      {c?.isSaved ? (
        <span className="linha-salvo">
          <Icone nome="salvo" tamanho={21} />
        </span>
      ) : (
        <Avatar nome={c?.title} url={c?.avatarUrl} grupo={tipo !== "DIRECT"} />
      )}
      <span className="linha-corpo">
        <span className="linha-topo">
          <span className="linha-titulo">{c?.title || "Conversa"}</span>
          <span className="linha-hora">{horaNaLista(m.createdAt as Momento | null | undefined)}</span>
        </span>
        <span className="linha-previa achado-trecho" data-teste="trecho">
          {remetente !== "" && <span className="achado-remetente">{remetente}: </span>}
          {trecho.antes}
          {trecho.marcado !== "" && <mark>{trecho.marcado}</mark>}
          {trecho.depois}
        </span>
      </span>
    </button>
  );
});
