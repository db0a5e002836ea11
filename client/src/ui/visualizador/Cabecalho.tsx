import type { Mensagem } from "../../registros";
import { formaDaData, formaDaHora, lerMomento } from "../../texto/formatos";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { rotuloCtrl } from "../comum/modificador";
import { type Enquadre, porcentagem, ZOOM_MAXIMO } from "./zoom";

export type Ocupado = "salvando" | "copiando" | null;

interface Props {
  mensagem: Mensagem;
  eu: string;
  /** "i de n", shown only with several items. */
  posicao: string | null;
  foto: boolean;
  enquadre: Enquadre;
  ocupado: Ocupado;
  aoReduzir: () => void;
  aoInteira: () => void;
  aoAmpliar: () => void;
  aoCopiar: () => void;
  aoIrParaMensagem: (() => void) | null;
  aoSalvar: () => void;
  aoFechar: () => void;
}

function quando(m: Mensagem): string {
  const data = lerMomento(m.createdAt);
  return data === null ? "" : `${formaDaData(data)} às ${formaDaHora(data)}`;
}

const Girando = () => <span className="visor-girando pequeno" />;

/** The viewer's top band: who sent it and when, then the zoom, copy, go-to-message, save and close controls. */
export function Cabecalho(p: Props) {
  const m = p.mensagem;
  const nome = m.senderId === p.eu && p.eu !== "" ? "Você" : m.senderName || "Alguém";
  const ctrl = rotuloCtrl();
  const pequeno = [quando(m), p.posicao].filter(Boolean).join(" · ");
  return (
    <header className="visor-cabecalho arrastavel">
      <div className="visor-quem">
        <Avatar
          nome={m.senderName}
          url={typeof m.senderAvatarUrl === "string" ? m.senderAvatarUrl : null}
          tamanho={38}
        />
        <div className="visor-quem-texto">
          <strong data-teste="visor-nome">{nome}</strong>
          <small data-teste="visor-quando">{pequeno}</small>
        </div>
      </div>
      <div className="visor-acoes">
        {p.foto && (
          <div className="visor-zoom">
            <button
              type="button"
              className="visor-botao"
              title="Diminuir (-)"
              aria-label="Diminuir"
              disabled={p.enquadre.zoom <= 1}
              onClick={p.aoReduzir}
            >
              <Icone nome="menos" />
            </button>
            <button
              type="button"
              className="visor-porcentagem"
              title="Tamanho da tela (0)"
              data-teste="visor-zoom"
              onClick={p.aoInteira}
            >
              {porcentagem(p.enquadre)}
            </button>
            <button
              type="button"
              className="visor-botao"
              title="Aumentar (+)"
              aria-label="Aumentar"
              disabled={p.enquadre.zoom >= ZOOM_MAXIMO}
              onClick={p.aoAmpliar}
            >
              <Icone nome="mais-zoom" />
            </button>
          </div>
        )}
        {p.foto && (
          <button
            type="button"
            className="visor-botao"
            title={`Copiar (${ctrl}C)`}
            aria-label="Copiar"
            disabled={p.ocupado !== null}
            onClick={p.aoCopiar}
          >
            {p.ocupado === "copiando" ? <Girando /> : <Icone nome="copiar" />}
          </button>
        )}
        <button
          type="button"
          className="visor-botao"
          title="Ir para a mensagem"
          aria-label="Ir para a mensagem"
          disabled={p.aoIrParaMensagem === null}
          onClick={p.aoIrParaMensagem ?? undefined}
        >
          <Icone nome="conversas" />
        </button>
        <button
          type="button"
          className="visor-salvar"
          title={`Salvar (${ctrl}S)`}
          disabled={p.ocupado !== null}
          onClick={p.aoSalvar}
        >
          {p.ocupado === "salvando" ? <Girando /> : <Icone nome="baixar" tamanho={18} />}
          Salvar
        </button>
        <button type="button" className="visor-botao" title="Fechar (Esc)" aria-label="Fechar" onClick={p.aoFechar}>
          <Icone nome="fechar" />
        </button>
      </div>
    </header>
  );
}
