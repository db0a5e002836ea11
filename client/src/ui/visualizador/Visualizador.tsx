import { useCallback, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { copiarFoto, salvarMidia } from "../../core/midia/visualizacao";
import type { ArquivoLocal } from "../../registros";
import { useCamada } from "../comum/camadas";
import { useFonteTocavel } from "../comum/useFonteTocavel";
import { Cabecalho, type Ocupado } from "./Cabecalho";
import { ehVideo, fonteDe, type ItemDoVisualizador, previaDe } from "./itens";
import { Palco } from "./Palco";
import { Rodape } from "./Rodape";
import { useTeclas } from "./teclas";
import { type Enquadre, INTEIRA, PASSO, zoomPor } from "./zoom";
import "./visualizador.css";

export interface PropsDoVisualizador {
  /** Fixed for the viewer's life: messages arriving meanwhile do not join it. */
  itens: readonly ItemDoVisualizador[];
  inicio: number;
  /** Local media answers per attachment id. */
  midia: Readonly<Record<string, ArquivoLocal>>;
  eu: string;
  aoFechar: () => void;
  aoIrParaMensagem: (id: number) => void;
}

const numero = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) && v > 0 ? v : null);

function proporcaoDe(item: ItemDoVisualizador): number | null {
  const largura = numero(item.anexo.width);
  const altura = numero(item.anexo.height);
  return largura !== null && altura !== null && largura > 0 && altura > 0 ? largura / altura : null;
}

/** Moves the keyboard into the viewer while it is open, and back where it was when it closes. */
function useFoco() {
  const camada = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const antes = document.activeElement;
    camada.current?.focus();
    return () => {
      if (antes instanceof HTMLElement && antes.isConnected) antes.focus();
    };
  }, []);
  return camada;
}

/** The full-window viewer of the conversation's photos and videos. */
export function Visualizador({ itens, inicio, midia, eu, aoFechar, aoIrParaMensagem }: PropsDoVisualizador) {
  const [indice, setIndice] = useState(inicio);
  const [enquadre, setEnquadre] = useState<Enquadre>(INTEIRA);
  // Loading and failing belong to one address: a cached file that lands meanwhile gets its own try.
  const [carregada, setCarregada] = useState<string | null>(null);
  const [falhou, setFalhou] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState<Ocupado>(null);
  // Read by the keys too, which may come faster than the screen redraws.
  const ocupadoAgora = useRef<Ocupado>(null);
  const camada = useFoco();

  const ultimo = itens.length - 1;
  const atual = Math.max(0, Math.min(indice, ultimo));
  const item = itens[atual];
  const id = typeof item?.anexo.id === "string" ? item.anexo.id : "";
  const local = id !== "" && Object.hasOwn(midia, id) ? midia[id] : undefined;
  const video = item !== undefined && ehVideo(item);
  const fonte = item === undefined ? null : fonteDe(item, local);
  const tocavel = useFonteTocavel(video ? fonte : null, () => setFalhou(fonte));

  const irPara = useCallback(
    (novo: number) => {
      setIndice(Math.max(0, Math.min(novo, ultimo)));
      setEnquadre(INTEIRA);
      setCarregada(null);
      setFalhou(null);
    },
    [ultimo],
  );

  const ocupar = async (estado: Exclude<Ocupado, null>, fazer: () => Promise<void>) => {
    if (ocupadoAgora.current !== null) return;
    ocupadoAgora.current = estado;
    setOcupado(estado);
    try {
      await fazer();
    } finally {
      ocupadoAgora.current = null;
      setOcupado(null);
    }
  };
  const salvar = () => {
    if (item) void ocupar("salvando", () => salvarMidia(item.anexo, item.mensagem.createdAt, local?.arquivo ?? null));
  };
  const copiar = () => {
    if (item && !video) void ocupar("copiando", () => copiarFoto(item.anexo, local?.arquivo ?? null));
  };
  const idDaMensagem = typeof item?.mensagem.id === "number" ? item.mensagem.id : null;
  const irParaMensagem =
    idDaMensagem === null
      ? null
      : () => {
          aoFechar();
          aoIrParaMensagem(idDaMensagem);
        };

  const ampliada = enquadre.zoom > 1;
  // Escape first brings a zoomed photo back to the screen's size, then closes.
  useCamada("visor", true, () => (ampliada ? setEnquadre(INTEIRA) : aoFechar()), [camada]);
  useTeclas({
    foto: !video,
    inteira: () => setEnquadre(INTEIRA),
    zoom: (fator) => setEnquadre((e) => zoomPor(e, fator)),
    passar: (passo) => irPara(atual + passo),
    salvar,
    copiar,
  });

  if (item === undefined) return null;
  return createPortal(
    <div
      className="visualizador"
      role="dialog"
      aria-modal="true"
      aria-label="Foto"
      tabIndex={-1}
      ref={camada}
      data-teste="visualizador"
    >
      <Cabecalho
        mensagem={item.mensagem}
        eu={eu}
        posicao={itens.length > 1 ? `${atual + 1} de ${itens.length}` : null}
        foto={!video}
        enquadre={enquadre}
        ocupado={ocupado}
        aoReduzir={() => setEnquadre((e) => zoomPor(e, 1 / PASSO))}
        aoInteira={() => setEnquadre(INTEIRA)}
        aoAmpliar={() => setEnquadre((e) => zoomPor(e, PASSO))}
        aoCopiar={copiar}
        aoIrParaMensagem={irParaMensagem}
        aoSalvar={salvar}
        aoFechar={aoFechar}
      />
      <Palco
        video={video}
        fonte={video ? tocavel.src : fonte}
        previa={previaDe(item, local)}
        proporcao={proporcaoDe(item)}
        enquadre={enquadre}
        carregada={fonte !== null && carregada === fonte}
        falhou={fonte !== null && falhou === fonte}
        varios={itens.length > 1}
        anterior={atual > 0 ? () => irPara(atual - 1) : null}
        proxima={atual < ultimo ? () => irPara(atual + 1) : null}
        aoEnquadrar={setEnquadre}
        aoCarregar={() => setCarregada(fonte)}
        aoFalhar={video ? tocavel.aoErro : () => setFalhou(fonte)}
        aoFechar={aoFechar}
      />
      <Rodape mensagem={item.mensagem} itens={itens} indice={atual} midia={midia} aoEscolher={irPara} />
    </div>,
    document.body,
  );
}
