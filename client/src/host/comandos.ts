// One typed function per host command. Screens and the client core call these, never command names.
import { chamar, enviarAoHost } from "./transporte";

/** A JSON object as the server sent it and the store keeps it (message, conversation or user record). */
export type Registro = Record<string, unknown>;

export interface Preferencias {
  abrirEscondido: boolean;
  fecharEsconde: boolean;
  iconeBandeja: boolean;
}

export interface Aparelho {
  deviceId: string;
  deviceName: string;
  sistema: string;
}

export interface Pedido {
  id: string;
  url?: string | null;
  thumbnailUrl?: string | null;
  /** Required: it chooses the cached file's extension; a request without it fails the whole call. */
  mimeType: string;
}

export interface ArquivoLocal {
  arquivo: string | null;
  miniatura: string | null;
}

// Desktop and device.
export const aparelho = () => chamar<Aparelho>("aparelho");
export const cofreLer = (nome: string) => chamar<string | null>("cofre_ler", { nome });
export const cofreGravar = (nome: string, valor: string) => chamar<null>("cofre_gravar", { nome, valor });
export const cofreApagar = (nome: string) => chamar<null>("cofre_apagar", { nome });
export const preferencias = () => chamar<Preferencias>("preferencias");
export const gravarPreferencias = (prefs: Preferencias) => chamar<null>("gravar_preferencias", { prefs });
export const abreComOSistema = () => chamar<boolean>("abre_com_o_sistema");
export const definirAbrirComOSistema = (ligar: boolean) => chamar<null>("definir_abrir_com_o_sistema", { ligar });
export const selo = (total: number) => chamar<null>("selo", { total });
export const sairDoApp = () => chamar<null>("sair_do_app");

// Files.
export const salvarArquivo = (url: string | null, local: string | null, caminho: string) =>
  chamar<null>("salvar_arquivo", { url, local, caminho });
export const salvarEmDownloads = (url: string, nome: string) => chamar<string>("salvar_em_downloads", { url, nome });
export const abrirArquivo = (url: string | null, local: string | null, nome: string, id: string) =>
  chamar<null>("abrir_arquivo", { url, local, nome, id });
export const mostrarNaPasta = (caminho: string) => chamar<null>("mostrar_na_pasta", { caminho });

// Media cache.
export const midiaLocais = (pedidos: Pedido[]) => chamar<Record<string, ArquivoLocal>>("midia_locais", { pedidos });
export const midiaBaixar = (pedidos: Pedido[]) => chamar<Record<string, ArquivoLocal>>("midia_baixar", { pedidos });
export const midiaPreparar = (origem: string, id: string, mime: string, limite: number) =>
  chamar<number>("midia_preparar", { origem, id, mime, limite });
export const midiaReceber = (id: string, mime: string, miniatura: boolean, bytes: Blob | ArrayBuffer) =>
  enviarAoHost("midia_receber", bytes, {
    "x-id": id,
    "x-mime": mime,
    "x-miniatura": miniatura ? "1" : "0",
  }) as Promise<number>;
export const midiaSubir = (
  id: string,
  mime: string,
  miniatura: boolean,
  url: string,
  metodo: string,
  cabecalhos: Record<string, string>,
) => chamar<null>("midia_subir", { id, mime, miniatura, url, metodo, cabecalhos });
export const midiaAdotar = (de: string, para: string, mime: string) => chamar<null>("midia_adotar", { de, para, mime });
export const midiaApagar = (ids: string[]) => chamar<null>("midia_apagar", { ids });
export const midiaFaxina = () => chamar<number>("midia_faxina");

// Local store.
export const bancoAbrir = (usuario: string) => chamar<unknown>("banco_abrir", { usuario });
export const bancoApagar = (usuario: string) => chamar<unknown>("banco_apagar", { usuario });
export const ingerir = (msgs: unknown[], eu: string, aberta: string | null, fonte: string) =>
  chamar<unknown>("ingerir", { msgs, eu, aberta, fonte });
export const gravarConversas = (lista: unknown[]) => chamar<unknown>("gravar_conversas", { lista });
export const inserirLocal = (mensagem: Registro) => chamar<unknown>("inserir_local", { mensagem });
export const statusLocal = (chave: string, status: string) => chamar<unknown>("status_local", { chave, status });
export const removerLocal = (chave: string) => chamar<unknown>("remover_local", { chave });
export const pendentes = () => chamar<unknown>("pendentes");
export const apagada = (conversa: string, id: number, escopo: string, quando: string) =>
  chamar<unknown>("apagada", { conversa, id, escopo, quando });
export const reacoes = (id: number, lista: unknown[]) => chamar<unknown>("reacoes", { id, reacoes: lista });
export const ajustarConversa = (id: string, patch: Registro) => chamar<unknown>("ajustar_conversa", { id, patch });
export const minhaLeitura = (conversa: string, ate: number, eu: string) =>
  chamar<unknown>("minha_leitura", { conversa, ate, eu });
export const marcarSaida = (ids: string[], quando: string) => chamar<unknown>("marcar_saida", { ids, quando });
export const limparAte = (conversa: string, ate: number) => chamar<unknown>("limpar_ate", { conversa, ate });
export const conversas = () => chamar<unknown>("conversas");
export const conversasPorId = (ids: string[]) => chamar<unknown>("conversas_por_id", { ids });
export const conversa = (id: string) => chamar<unknown>("conversa", { id });
export const mensagens = (conversaId: string, antesDe: number | null, limite: number | null) =>
  chamar<unknown>("mensagens", { conversa: conversaId, antesDe, limite });
export const buscar = (termo: string) => chamar<unknown>("buscar", { termo });
export const comMidia = () => chamar<unknown>("com_midia");
export const usuarios = () => chamar<unknown>("usuarios");
export const totalNaoLidas = () => chamar<unknown>("total_nao_lidas");
export const estadoLer = (chave: string) => chamar<unknown>("estado_ler", { chave });
export const estadoGravar = (chave: string, valor: string | null) => chamar<unknown>("estado_gravar", { chave, valor });

// History archives.
/** 43 characters of URL-safe base64: the key the QR code carries to the phone. */
export const novaChaveHistorico = () => chamar<string>("nova_chave_historico");
/** What the import wrote: message records and conversations added. */
export interface ResultadoDaImportacao {
  mensagens: number;
  conversas: number;
}
export const importarHistorico = (chave: string, url: string, eu: string) =>
  chamar<ResultadoDaImportacao>("importar_historico", { chave, url, eu });
