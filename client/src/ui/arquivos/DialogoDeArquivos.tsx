import { type JSX, useEffect, useRef, useState } from "react";
import type { ArquivoPreparado } from "../../core/midia/anexos";
import { enderecoLocal, lerArquivosLocais } from "../../core/midia/locais";
import type { ArquivoLocal } from "../../registros";
import { duracao, tamanhoDeArquivo } from "../../texto/formatos";
import { Icone } from "../comum/Icone";
import { Modal } from "../comum/Modal";
import { SeloDeDocumento } from "../comum/SeloDeDocumento";
import "./arquivos.css";

const LEGENDA_MAXIMA = 2000;

export interface OpcoesDosArquivos {
  viewOnce: boolean;
  spoiler: boolean;
  silent: boolean;
}

export interface PropsDoDialogo {
  arquivos: readonly ArquivoPreparado[];
  /** Removes one file. */
  aoTirar: (localId: string) => void;
  /** Close button, Escape or the backdrop: every pending file is dropped. */
  aoCancelar: () => void;
  /** The caption comes trimmed, and empty for a view-once file. */
  aoEnviar: (legenda: string, opcoes: OpcoesDosArquivos) => void;
}

const ehMidia = (a: ArquivoPreparado) => a.type === "IMAGE" || a.type === "VIDEO";

/** The cached files of the pending photos and videos; files added later are looked up as they arrive. */
function useLocais(arquivos: readonly ArquivoPreparado[]): Readonly<Record<string, ArquivoLocal>> {
  const [locais, setLocais] = useState<Readonly<Record<string, ArquivoLocal>>>({});
  const midias = arquivos.filter(ehMidia);
  const chave = midias.map((a) => a.localId).join("\n");
  const pedidos = useRef(midias);
  pedidos.current = midias;
  useEffect(() => {
    if (chave === "") return;
    let vivo = true;
    lerArquivosLocais(pedidos.current.map((a) => ({ id: a.localId, mimeType: a.mime }))).then(
      (respostas) => {
        if (vivo) setLocais((l) => ({ ...l, ...respostas }));
      },
      // Without an answer the tiles keep their placeholders.
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, [chave]);
  return locais;
}

function Previa({ arquivo, local, borrada }: { arquivo: ArquivoPreparado; local?: ArquivoLocal; borrada: boolean }) {
  const video = arquivo.type === "VIDEO";
  const fonte = enderecoLocal(video ? local?.miniatura : local?.arquivo);
  // The failure belongs to one address, so a later answer gets its own try.
  const [falhou, setFalhou] = useState<string | null>(null);
  const duracaoConhecida = typeof arquivo.durationMs === "number" && Number.isFinite(arquivo.durationMs);
  return (
    <>
      {fonte && falhou !== fonte ? (
        <img
          src={fonte}
          alt={arquivo.nome}
          className={borrada ? "arquivos-imagem borrada" : "arquivos-imagem"}
          draggable={false}
          onError={() => setFalhou(fonte)}
        />
      ) : (
        <span className="arquivos-vazio" data-teste="sem-previa" />
      )}
      {video && (
        <span className="arquivos-play">
          <Icone nome="play" tamanho={16} />
          {duracaoConhecida && <small>{duracao(arquivo.durationMs)}</small>}
        </span>
      )}
    </>
  );
}

function Documento({ arquivo }: { arquivo: ArquivoPreparado }) {
  return (
    <>
      <SeloDeDocumento nome={arquivo.nome} />
      <span className="arquivos-documento-textos">
        <strong>{arquivo.nome}</strong>
        <small>{tamanhoDeArquivo(arquivo.tamanho)}</small>
      </span>
    </>
  );
}

interface PropsDoChip {
  rotulo: string;
  dica: string;
  ligado: boolean;
  aoTrocar: () => void;
  children: JSX.Element;
}

function Chip({ rotulo, dica, ligado, aoTrocar, children }: PropsDoChip) {
  return (
    <button
      type="button"
      className={ligado ? "arquivos-chip ligado" : "arquivos-chip"}
      title={dica}
      aria-pressed={ligado}
      onClick={aoTrocar}
    >
      {children}
      {rotulo}
    </button>
  );
}

/** Shows the prepared files before they go, with the caption and the send choices. */
export function DialogoDeArquivos({ arquivos, aoTirar, aoCancelar, aoEnviar }: PropsDoDialogo): JSX.Element {
  const [legenda, setLegenda] = useState("");
  const [umaVez, setUmaVez] = useState(false);
  const [spoiler, setSpoiler] = useState(false);
  const [semSom, setSemSom] = useState(false);
  const campo = useRef<HTMLInputElement>(null);
  const locais = useLocais(arquivos);

  const temMidia = arquivos.some(ehMidia);
  const ofereceUmaVez = arquivos.length === 1 && temMidia;
  // Once the files no longer allow it, view-once is off for good: adding and removing a file does not bring it back.
  if (umaVez && !ofereceUmaVez) setUmaVez(false);
  const umaVezLigada = umaVez && ofereceUmaVez;
  const ofereceSpoiler = temMidia && !umaVezLigada;
  const spoilerLigado = spoiler && ofereceSpoiler;

  useEffect(() => {
    campo.current?.focus();
  }, []);

  const enviar = () => {
    if (arquivos.length === 0) return;
    aoEnviar(umaVezLigada ? "" : legenda.trim(), { viewOnce: umaVezLigada, spoiler: spoilerLigado, silent: semSom });
  };

  return (
    <Modal
      titulo={arquivos.length > 1 ? `${arquivos.length} arquivos` : "Enviar arquivo"}
      onFechar={aoCancelar}
      largura={560}
    >
      <ul className="arquivos-grade">
        {arquivos.map((a) => (
          <li key={a.localId} className={ehMidia(a) ? "arquivos-bloco" : "arquivos-bloco arquivos-documento"}>
            {ehMidia(a) ? (
              <Previa arquivo={a} local={locais[a.localId]} borrada={spoilerLigado} />
            ) : (
              <Documento arquivo={a} />
            )}
            <button
              type="button"
              className="arquivos-tirar"
              title="Tirar"
              aria-label="Tirar"
              onClick={() => aoTirar(a.localId)}
            >
              <Icone nome="fechar" tamanho={14} traco={2} />
            </button>
          </li>
        ))}
      </ul>
      <div className="arquivos-chips">
        {ofereceUmaVez && (
          <Chip
            rotulo="Visualização única"
            dica="Abre uma vez só e depois some"
            ligado={umaVezLigada}
            aoTrocar={() => setUmaVez(!umaVez)}
          >
            <span className="arquivos-um" aria-hidden="true">
              1
            </span>
          </Chip>
        )}
        {ofereceSpoiler && (
          <Chip
            rotulo="Spoiler"
            dica="Fica borrada até a pessoa clicar"
            ligado={spoilerLigado}
            aoTrocar={() => setSpoiler(!spoiler)}
          >
            <Icone nome="cadeado" tamanho={15} />
          </Chip>
        )}
        <Chip rotulo="Sem som" dica="O aviso chega sem tocar" ligado={semSom} aoTrocar={() => setSemSom(!semSom)}>
          <Icone nome="mudo" tamanho={15} />
        </Chip>
      </div>
      <div className="arquivos-rodape">
        <input
          ref={campo}
          type="text"
          className="arquivos-legenda"
          spellCheck
          maxLength={LEGENDA_MAXIMA}
          // The caption typed before view-once stays here and comes back when it is turned off.
          value={umaVezLigada ? "" : legenda}
          disabled={umaVezLigada}
          placeholder={umaVezLigada ? "Visualização única não leva legenda" : "Adicionar legenda"}
          onChange={(evento) => setLegenda(evento.target.value.slice(0, LEGENDA_MAXIMA))}
          onKeyDown={(evento) => {
            if (evento.key === "Enter" && !evento.nativeEvent.isComposing) {
              evento.preventDefault();
              enviar();
            }
          }}
        />
        <button type="button" className="botao-primario" disabled={arquivos.length === 0} onClick={enviar}>
          <Icone nome="enviar" tamanho={17} /> Enviar
        </button>
      </div>
    </Modal>
  );
}
