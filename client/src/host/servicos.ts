// One typed function per shell service: what the desktop around the page offers besides the commands.
import { chamar } from "./transporte";

export interface InformacoesDoApp {
  nome: string;
  versao: string;
  /** The messaging server's origin, without a trailing slash. */
  servidor: string;
}

export const informacoesDoApp = () => chamar<InformacoesDoApp>("shell/app");

/** One request for the host's HTTP service. `timeout` in milliseconds, none for no limit; `id` names it for abort. */
export interface PedidoDoServicoHttp {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: string | null;
  timeout: number | null;
  id: string;
}

/** The answer for any HTTP status: header names in lower case, repeated headers joined by ", ". */
export interface RespostaDoServicoHttp {
  status: number;
  headers: Record<string, string>;
  body: string;
}

/** Rejects with the host's text when no answer came: "Tempo esgotado", "Pedido cancelado" or "Falha de conexão: …". */
export const pedirHttp = (pedido: PedidoDoServicoHttp) => chamar<RespostaDoServicoHttp>("shell/http", pedido);

export const abortarHttp = (id: string) => chamar<null>("shell/http_abortar", { id });

/** Hands an http, https, mailto or tel address to the system's default handler; rejects with the host's text for any
 * other scheme or when the system cannot open it. */
export const abrirEndereco = (endereco: string) => chamar<null>("shell/abrir", { endereco });

/** Starts moving the window with the mouse: `x`, `y` the mouse event's screenX/screenY, `botao` its button + 1. */
export const arrastarJanela = (x: number, y: number, botao: number) =>
  chamar<null>("shell/arrastar_janela", { x: Math.round(x), y: Math.round(y), botao });

/** One choice of the open-file dialog's type list: its label and extensions (lower case, no dot). */
export interface FiltroDeArquivos {
  nome: string;
  extensoes: string[];
}

/** Opens the system's open-file dialog for several files; answers the chosen paths, empty when cancelled. Rejects with
 * the host's text when no dialog can be shown. */
export const escolherArquivosNoSistema = (filtros: FiltroDeArquivos[]) =>
  chamar<string[]>("shell/escolher_arquivos", { filtros });

/** Opens the system's save dialog proposing `nome` (made safe by the host), with `filtro` as its one type choice when
 * given; answers the chosen absolute path, null when cancelled. Rejects with the host's text when no dialog can be
 * shown. */
export const escolherDestino = (nome: string, filtro: FiltroDeArquivos | null) =>
  chamar<string | null>("shell/escolher_destino", { nome, filtro });

/** Puts the attachment's cached full picture on the system clipboard as an image. Rejects with the host's text when
 * the file is gone from the cache or cannot be decoded. */
export const copiarImagem = (id: string) => chamar<null>("shell/copiar_imagem", { id });

/** Asks `pergunta` in the system's confirm box over the window, its buttons "Cancelar" and `acao`; answers true only
 * for `acao`. Rejects with the host's text when no box can be shown. */
export const confirmarNoSistema = (pergunta: string, acao: string) =>
  chamar<boolean>("shell/confirmar", { texto: pergunta, acao });

/** An update the host's updater found newer than the running version. `data` is the release's ISO time, if known. */
export interface AtualizacaoDoSistema {
  versao: string;
  notas: string;
  data: string | null;
}

/** Asks the updater for a version newer than the running one: null when there is none. Rejects with the host's text
 * when the update address cannot be read or answers something invalid, or no signing key is configured. */
export const procurarAtualizacaoNoSistema = () => chamar<AtualizacaoDoSistema | null>("shell/atualizacao_procurar");

/** Downloads, verifies and installs the version the last check found; rejects with the host's text (a signature that
 * does not match, a damaged package, no such update), having installed nothing. */
export const instalarAtualizacaoNoSistema = (versao: string) => chamar<null>("shell/atualizacao_instalar", { versao });

/** Restarts the app into the newest installed version once the host has answered. */
export const reiniciarApp = () => chamar<null>("shell/reiniciar");
