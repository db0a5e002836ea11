// Outgoing messages. Each is a row in the host's store first, so it shows at once and survives a restart; one loop
// then sends the waiting rows oldest first, over the realtime connection when it is up and over REST otherwise, and
// the server's copy replaces the row through ingest. A transient failure stops the whole loop, so no message
// overtakes an earlier one still waiting; a refusal for good marks only its own row.
import { inserirLocal, pendentes, removerLocal, statusLocal } from "../../host/comandos";
import { type Mensagem, ehObjeto as objeto, type Registro, textoCheio } from "../../registros";
import { diagnosticar, diagnosticarEm } from "../comum/diagnostico";
import { estadoCliente, marcarMudanca, meuId } from "../comum/estado";
import { aoEsquecerConta } from "../comum/memoriaDaConta";
import { ApiError, api } from "../conexao/api";
import { pedirTempoReal, tempoRealConectado } from "../conexao/tempoReal";
import { receberMensagens } from "../leitura/sincronizacao";
import {
  type ArquivoPreparado,
  adotarAnexos,
  apagarPreparados,
  type Envio,
  entradasDosArquivos,
  envioDe,
  subirAnexos,
} from "../midia/anexos";
import { pareiDeDigitar } from "./digitando";

export interface OpcoesDeEnvio {
  /** The message disappears for everyone this many seconds after sending. */
  expiresInSeconds?: number;
  silent?: boolean;
  viewOnce?: boolean;
  spoiler?: boolean;
}

export interface Figurinha {
  packId: string;
  stickerId: string;
  url?: string | null;
  emoji?: string | null;
  animated?: boolean;
  [campo: string]: unknown;
}

export interface Botao {
  id: string;
  title: string;
}

const NOVA_TENTATIVA_MS = 5000;
// The gate opens a little after the server's wait, and the loop starts a little after the gate.
const FOLGA_DO_PORTAO_MS = 250;
const FOLGA_DA_RETOMADA_MS = 300;
const PREVIA_DA_RESPOSTA = 120;
const CODIGOS_PASSAGEIROS = new Set(["RATE_LIMITED", "INTERNAL", "UNAUTHENTICATED", "TOKEN_EXPIRED"]);

let rodando = false;
// The last pass left nothing to send, and no row was written since: a new row is then the only one waiting.
let filaVazia = false;
let repetir = false;
/** No send starts before this time (slow mode); it holds back the whole outbox. */
let portao = 0;
let retomada: ReturnType<typeof setTimeout> | null = null;
// Moves at sign-out, so a loop of the previous account stops at its next step.
let geracao = 0;
let ultimoCriado = 0;

// --- New rows ---

// Rows leave oldest first by creation time; two sends within one millisecond still get distinct, ordered times.
function agoraCrescente(): number {
  ultimoCriado = Math.max(Date.now(), ultimoCriado + 1);
  return ultimoCriado;
}

/** The reply fields: only a message the server has stored (an id and a public id) can be replied to. */
function resposta(alvo: Registro | null | undefined): { replyToMessageId: number | null; replyTo: Registro | null } {
  if (!objeto(alvo) || typeof alvo.id !== "number" || !textoCheio(alvo.publicId)) {
    return { replyToMessageId: null, replyTo: null };
  }
  return {
    replyToMessageId: alvo.id,
    replyTo: {
      id: alvo.id,
      publicId: alvo.publicId,
      senderId: alvo.senderId ?? null,
      senderName: typeof alvo.senderName === "string" ? alvo.senderName : "",
      type: alvo.type ?? null,
      preview: typeof alvo.content === "string" ? alvo.content.slice(0, PREVIA_DA_RESPOSTA) : "",
      deleted: alvo.deletedAt != null,
    },
  };
}

/** The options that are set; none gives null, and the row then carries no `sendOptions`. */
function opcoesMarcadas(opcoes: OpcoesDeEnvio): OpcoesDeEnvio | null {
  const marcadas: OpcoesDeEnvio = {};
  const prazo = opcoes.expiresInSeconds;
  if (typeof prazo === "number" && Number.isFinite(prazo) && prazo > 0) marcadas.expiresInSeconds = prazo;
  if (opcoes.silent === true) marcadas.silent = true;
  if (opcoes.viewOnce === true) marcadas.viewOnce = true;
  if (opcoes.spoiler === true) marcadas.spoiler = true;
  return Object.keys(marcadas).length > 0 ? marcadas : null;
}

function novaLinha(conversa: string, campos: Registro, alvo: Registro | null, opcoes: OpcoesDeEnvio): Mensagem {
  const eu = estadoCliente.get().eu;
  const remetente = meuId();
  if (remetente === "") throw new Error("Ninguém entrou neste computador.");
  const clientMessageId = crypto.randomUUID();
  const criado = agoraCrescente();
  const quando = new Date(criado).toISOString();
  const linha: Mensagem = {
    key: `${remetente}:${clientMessageId}`,
    id: null,
    publicId: null,
    clientMessageId,
    conversationId: conversa,
    senderId: remetente,
    senderName: eu?.name ?? null,
    senderAvatarUrl: eu?.avatarUrl ?? null,
    type: "TEXT",
    content: null,
    ...resposta(alvo),
    forwardedFromMessageId: null,
    attachments: [],
    reactions: [],
    createdAt: quando,
    updatedAt: quando,
    editedAt: null,
    deletedAt: null,
    isFavorite: false,
    localStatus: "PENDING",
    hidden: false,
    ...campos,
  };
  const marcadas = opcoesMarcadas(opcoes);
  if (marcadas?.expiresInSeconds !== undefined) {
    linha.expiresAt = new Date(criado + marcadas.expiresInSeconds * 1000).toISOString();
  }
  if (marcadas?.silent) linha.silent = true;
  if (marcadas?.spoiler) linha.spoiler = true;
  if (marcadas?.viewOnce) {
    linha.viewOnce = true;
    linha.viewOnceOpenedBy = [];
  }
  if (marcadas !== null) linha.sendOptions = marcadas;
  return linha;
}

/**
 * Tells the screens a row changed, handing the open window the row as the store now holds it (`removida`: gone), so
 * the bubble changes without the window reading itself again. `lista` false: the conversation list cannot have
 * changed.
 */
function mostrarLinha(linha: Mensagem, { lista = true, removida = false } = {}): void {
  const conversa = linha.conversationId;
  const alteracao = removida
    ? { gravados: [], removidas: [linha.key as string] }
    : { gravados: [linha], removidas: [] };
  marcarMudanca({ conversas: lista ? undefined : false, mensagens: [conversa], registros: { [conversa]: alteracao } });
}

/**
 * Writes the row, shows it, and starts the loop without waiting for it. Answers the row's key; a store failure takes
 * the row back off the screen and rejects with the host's text.
 */
async function escrever(linha: Mensagem): Promise<string> {
  pareiDeDigitar(linha.conversationId);
  // The bubble shows in the task of the key that sent it, not a frame later: the host takes its commands in order,
  // so every read this change sets off finds the row already written.
  const escrita = inserirLocal(linha);
  mostrarLinha(linha);
  try {
    await escrita;
  } catch (erro) {
    mostrarLinha(linha, { removida: true });
    throw erro;
  }
  // With nothing else waiting, the loop sends this row without reading the queue back first.
  void esvaziar(filaVazia && !rodando ? linha : null);
  filaVazia = false;
  return linha.key as string;
}

/**
 * Sends a text, trimmed; a text that is blank once trimmed sends nothing (answers null). Answers the new row's key
 * once the row is stored; a store failure rejects with the host's text.
 */
export async function enviarTexto(
  conversa: string,
  texto: string,
  alvo: Registro | null = null,
  opcoes: OpcoesDeEnvio = {},
): Promise<string | null> {
  const limpo = texto.trim();
  if (limpo === "") return null;
  return escrever(novaLinha(conversa, { type: "TEXT", content: limpo }, alvo, opcoes));
}

/** Sends a sticker; the chosen record stays in the row for display, the server gets only its pack and id. */
export async function enviarFigurinha(conversa: string, figurinha: Figurinha, alvo: Registro | null = null) {
  const content = JSON.stringify({ packId: figurinha.packId, stickerId: figurinha.stickerId });
  return escrever(novaLinha(conversa, { type: "STICKER", content, sticker: { ...figurinha } }, alvo, {}));
}

/** Answers a business message with one of its buttons; a message the server has not stored sends nothing. */
export async function responderBotao(conversa: string, mensagem: Registro, botao: Botao): Promise<string | null> {
  if (typeof mensagem.id !== "number") return null;
  const buttonReply = { messageId: mensagem.id, buttonId: botao.id };
  const campos = {
    type: "TEXT",
    content: botao.title,
    buttonReply,
    meta: { buttonReply: { ...buttonReply, title: botao.title } },
  };
  return escrever(novaLinha(conversa, campos, null, {}));
}

/**
 * Sends prepared files as one message of the given type, with the caption (none for view-once media). Without files
 * nothing is sent. The files are uploaded when the loop reaches the row.
 */
export async function enviarArquivos(
  conversa: string,
  tipo: "IMAGE" | "VIDEO" | "DOCUMENT",
  arquivos: readonly ArquivoPreparado[],
  legenda: string,
  alvo: Registro | null = null,
  opcoes: OpcoesDeEnvio = {},
): Promise<string | null> {
  if (arquivos.length === 0) return null;
  const limpa = legenda.trim();
  const envio: Envio = { arquivos: [...arquivos], attachmentIds: arquivos.map(() => null) };
  const campos = {
    type: tipo,
    content: opcoes.viewOnce === true || limpa === "" ? null : limpa,
    attachments: entradasDosArquivos(arquivos),
    envio,
  };
  return escrever(novaLinha(conversa, campos, alvo, opcoes));
}

// --- Failed rows ---

async function linhaPendente(chave: string): Promise<Mensagem | null> {
  return (await pendentes()).find((l) => l.key === chave) ?? null;
}

/** Puts a failed message back in the queue and starts the loop. */
export async function tentarDeNovo(chave: string): Promise<void> {
  const linha = await linhaPendente(chave);
  if (linha === null) return;
  await statusLocal(chave, "PENDING");
  filaVazia = false;
  mostrarLinha({ ...linha, localStatus: "PENDING" });
  void esvaziarCaixaDeSaida();
}

/** Removes an unsent message, and the prepared files it carries. */
export async function descartar(chave: string): Promise<void> {
  const linha = await linhaPendente(chave);
  if (linha === null) return;
  await removerLocal(chave);
  await apagarPreparados(envioDe(linha));
  mostrarLinha(linha, { removida: true });
}

// --- The loop ---

/** The seconds of a slow-mode refusal, or null when the failure is not one. */
function esperaDoModoLento(erro: unknown): number | null {
  if (!(erro instanceof ApiError) || erro.details.reason !== "SLOW_MODE") return null;
  const segundos = Number(erro.details.retryIn);
  return Number.isFinite(segundos) && segundos > 0 ? segundos : null;
}

/** A refusal the server will repeat however often the row is sent. */
function permanente(erro: unknown): boolean {
  return (
    erro instanceof ApiError &&
    !erro.rede &&
    !CODIGOS_PASSAGEIROS.has(erro.code) &&
    (erro.status === 0 || (erro.status >= 400 && erro.status <= 499))
  );
}

function agendarRetomada(atrasoMs: number): void {
  if (retomada !== null) clearTimeout(retomada);
  retomada = setTimeout(() => {
    retomada = null;
    void esvaziarCaixaDeSaida();
  }, atrasoMs);
}

function cargaDe(linha: Registro): Registro {
  const carga: Registro = {
    clientMessageId: linha.clientMessageId,
    conversationId: linha.conversationId,
    type: linha.type,
    content: linha.content ?? null,
    replyToMessageId: linha.replyToMessageId ?? null,
  };
  const opcoes = objeto(linha.sendOptions) ? linha.sendOptions : {};
  if (typeof opcoes.expiresInSeconds === "number" && opcoes.expiresInSeconds !== 0) {
    carga.expiresInSeconds = opcoes.expiresInSeconds;
  }
  for (const marca of ["silent", "viewOnce", "spoiler"]) if (opcoes[marca] === true) carga[marca] = true;
  if (objeto(linha.buttonReply)) {
    carga.buttonReply = { messageId: linha.buttonReply.messageId, buttonId: linha.buttonReply.buttonId };
  }
  return carga;
}

// Uploads first, then the transport that is up at that moment. Answers the server's copy and the upload state.
async function enviarLinha(linha: Mensagem): Promise<{ mensagem: Registro; envio: Envio | null }> {
  let envio = envioDe(linha);
  const carga = cargaDe(linha);
  if (envio !== null) {
    const ids = await subirAnexos(linha, envio);
    envio = { arquivos: envio.arquivos, attachmentIds: ids };
    carga.attachmentIds = ids;
  }
  const conversa = linha.conversationId as string;
  const resposta = tempoRealConectado()
    ? await pedirTempoReal<unknown>("message:send", carga)
    : await api.conversas.enviar(conversa, carga);
  const mensagem = objeto(resposta) ? resposta.message : null;
  // Sent again later with the same client message id: the server keeps it once.
  if (!objeto(mensagem) || !textoCheio(mensagem.conversationId)) {
    throw new ApiError("INTERNAL", "Resposta sem a mensagem", 0);
  }
  return { mensagem, envio };
}

async function voltarAPendente(linha: Mensagem): Promise<void> {
  try {
    await statusLocal(linha.key as string, "PENDING");
    mostrarLinha({ ...linha, localStatus: "PENDING" }, { lista: false });
  } catch (erro) {
    // The row stays "SENDING", which the loop sends again all the same.
    diagnosticar("devolver a mensagem à fila", erro);
  }
}

/** Sends one row and answers whether the loop must stop here. */
async function enviarUma(linha: Mensagem): Promise<boolean> {
  const chave = linha.key as string;
  try {
    // Written on the way out: the host stores it before the acknowledgement's copy, whatever comes first here.
    statusLocal(chave, "SENDING").catch(diagnosticarEm("marcar a mensagem como enviando"));
    mostrarLinha({ ...linha, localStatus: "SENDING" }, { lista: false });
    const { mensagem, envio } = await enviarLinha(linha);
    await adotarAnexos(linha, envio, mensagem);
    await receberMensagens([mensagem], "ack");
    return false;
  } catch (erro) {
    const segundos = esperaDoModoLento(erro);
    if (segundos !== null) {
      await voltarAPendente(linha);
      portao = Date.now() + segundos * 1000 + FOLGA_DO_PORTAO_MS;
      agendarRetomada(segundos * 1000 + FOLGA_DA_RETOMADA_MS);
      return true;
    }
    if (permanente(erro)) {
      try {
        await statusLocal(chave, "FAILED");
        mostrarLinha({ ...linha, localStatus: "FAILED" });
      } catch (erroDoBanco) {
        // The row stays as it was and goes again with the next pass.
        diagnosticar("marcar a mensagem como não enviada", erroDoBanco);
      }
      return false;
    }
    await voltarAPendente(linha);
    agendarRetomada(NOVA_TENTATIVA_MS);
    return true;
  }
}

async function aEnviar(): Promise<Mensagem[]> {
  // A row left "SENDING" by an app that closed mid-send goes again, with the same client message id.
  return (await pendentes()).filter((l) => textoCheio(l.key) && l.localStatus !== "FAILED");
}

// Answers whether the queue was left empty: every row sent, or failed for good.
async function rodar(minha: number, primeira: Mensagem | null): Promise<boolean> {
  let conhecidas = primeira === null ? null : [primeira];
  do {
    repetir = false;
    if (Date.now() < portao) return false;
    let linhas: Mensagem[];
    try {
      linhas = conhecidas ?? (await aEnviar());
    } catch {
      // The store did not answer: like any host failure, tried again shortly.
      agendarRetomada(NOVA_TENTATIVA_MS);
      return false;
    }
    conhecidas = null;
    for (const linha of linhas) {
      if (minha !== geracao) return false;
      if (await enviarUma(linha)) return false;
    }
  } while (repetir && minha === geracao);
  return minha === geracao;
}

async function esvaziar(primeira: Mensagem | null): Promise<void> {
  if (rodando) {
    repetir = true;
    return;
  }
  rodando = true;
  const minha = geracao;
  try {
    const vazia = await rodar(minha, primeira);
    if (minha === geracao) filaVazia = vazia;
  } finally {
    if (minha === geracao) rodando = false;
  }
}

/**
 * The outbox loop: sends every waiting row, oldest first. Started after each new message, after each connection's
 * sync, by its own retry timer and by tentarDeNovo; a start while it runs becomes one more pass.
 */
export function esvaziarCaixaDeSaida(): Promise<void> {
  return esvaziar(null);
}

/** Stops the outbox at sign-out: no retry, no gate; the rows are deleted with the account's store. */
export function pararCaixaDeSaida(): void {
  geracao += 1;
  rodando = false;
  repetir = false;
  filaVazia = false;
  portao = 0;
  if (retomada !== null) clearTimeout(retomada);
  retomada = null;
}

aoEsquecerConta(pararCaixaDeSaida);
