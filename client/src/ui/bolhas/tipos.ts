import type { Botao } from "../../core/envio/caixaDeSaida";
import type { Anexo, ArquivoLocal, Mensagem } from "../../registros";
import type { StatusDeEntrega } from "../../texto/mensagens";
import type { ReacoesDaConversa } from "./derivados";

export type Acao = "responder" | "copiar" | "editar" | "tentar" | "descartar" | "apagarParaMim" | "apagarParaTodos";

/** What the view decides for one bubble, and where its actions go. */
export interface PropsDaBolha {
  mensagem: Mensagem;
  eu: string;
  /** The conversation is not a direct one. */
  emGrupo: boolean;
  inicio: boolean;
  status: StatusDeEntrega | null;
  podeEditar: boolean;
  podeApagarParaTodos: boolean;
  destaque: boolean;
  /** Found by a search: the bubble is marked until the mark fades. */
  destacada?: boolean;
  nomes: readonly string[];
  /** The members' names by id, for who reacted. */
  quem: Readonly<Record<string, string>>;
  canal: boolean;
  reacoes: ReacoesDaConversa | null;
  /** Local media answers of this message's attachments. */
  midia: Readonly<Record<string, ArquivoLocal>>;
  aoAgir: (acao: Acao, mensagem: Mensagem) => void;
  aoReagir: (mensagem: Mensagem, emoji: string) => void;
  aoPular: (id: number) => void;
  aoBotao?: (mensagem: Mensagem, botao: Botao) => void;
  /** Opens the media viewer at a photo or video of this message; without it the tiles are only pictures. */
  aoAbrirMidia?: (mensagem: Mensagem, anexo: Anexo) => void;
}
