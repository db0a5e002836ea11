import { useState } from "react";
import { enderecoLocal } from "../../core/midia/locais";
import type { ArquivoLocal, Mensagem, Registro } from "../../registros";
import { duracao } from "../../texto/formatos";
import { useFonteTocavel } from "../comum/useFonteTocavel";
import { Animada } from "./Animada";
import { Documento } from "./Documento";
import { type Forma, numero, texto } from "./derivados";
import { Midia } from "./Midia";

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
  if (tipo === "AUDIO") return <Audio anexo={anexo} local={local} />;
  return <Documento anexo={anexo} local={local} />;
}

function Audio({ anexo, local }: { anexo: Registro; local?: ArquivoLocal }) {
  const tocavel = useFonteTocavel(enderecoLocal(local?.arquivo) || texto(anexo.url) || null);
  return (
    <div className="audio">
      {/* biome-ignore lint/a11y/useMediaCaption: voice notes and songs come without captions */}
      <audio
        controls
        preload="none"
        src={tocavel.src ?? undefined}
        onError={tocavel.aoErro}
        // Nothing loads before the play button: a copy standing in was asked for by that click.
        onLoadedData={tocavel.trocada ? (e) => e.currentTarget.play().catch(() => {}) : undefined}
      />
      {numero(anexo.durationMs) !== null && <small>{duracao(numero(anexo.durationMs))}</small>}
    </div>
  );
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
