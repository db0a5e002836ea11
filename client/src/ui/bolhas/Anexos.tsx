import { useState } from "react";
import type { ArquivoLocal, Mensagem, Registro } from "../../registros";
import { Animada } from "./Animada";
import { Documento } from "./Documento";
import { type Forma, texto } from "./derivados";
import { Midia } from "./Midia";
import { NotaDeVoz } from "./NotaDeVoz";

// Revealed media spoilers stay revealed for the page's life, across reopenings of the conversation.
const revelados = new Set<string>();

interface Props {
  mensagem: Mensagem;
  anexos: readonly Registro[];
  forma: Forma;
  midia: Readonly<Record<string, ArquivoLocal>>;
  aoAbrirMidia?: (mensagem: Mensagem, anexo: Registro) => void;
}

function Anexo({
  anexo,
  forma,
  local,
  sozinho,
  aoAbrir,
}: {
  anexo: Registro;
  forma: Forma;
  local?: ArquivoLocal;
  sozinho: boolean;
  aoAbrir?: () => void;
}) {
  const tipo = anexo.type;
  if (forma !== "comum" && (tipo === "IMAGE" || tipo === "VIDEO"))
    return <Animada anexo={anexo} local={local} forma={forma} />;
  if (tipo === "IMAGE" || tipo === "VIDEO")
    return <Midia anexo={anexo} local={local} sozinho={sozinho} aoAbrir={aoAbrir} />;
  if (tipo === "AUDIO") return <NotaDeVoz anexo={anexo} local={local} />;
  return <Documento anexo={anexo} local={local} />;
}

/** The attachments' grid (the first four), blurred behind a spoiler until revealed. */
export function Anexos({ mensagem, anexos, forma, midia, aoAbrirMidia }: Props) {
  const chave = texto(mensagem.key);
  const [revelado, setRevelado] = useState(() => revelados.has(chave));
  const mostrados = anexos.slice(0, 4);
  const grade = (
    <div className={`anexos anexos-${mostrados.length}`}>
      {mostrados.map((a, i) => {
        const id = texto(a.id);
        return (
          <Anexo
            key={id || i}
            anexo={a}
            forma={forma}
            local={id !== "" && Object.hasOwn(midia, id) ? midia[id] : undefined}
            sozinho={mostrados.length === 1}
            aoAbrir={aoAbrirMidia && (() => aoAbrirMidia(mensagem, a))}
          />
        );
      })}
    </div>
  );
  if (mensagem.spoiler !== true || revelado) return grade;
  return (
    <div className="spoiler-midia">
      {grade}
      <button
        type="button"
        className="spoiler-aviso"
        title="Mostrar"
        onClick={() => {
          revelados.add(chave);
          setRevelado(true);
        }}
      >
        Toque para ver
      </button>
    </div>
  );
}
