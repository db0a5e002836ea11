// The client's only road to the server's REST interface: `rest` sends one request with the session's token,
// renewing once and resending once when the server says the token ran out; `api` names every endpoint the client
// calls. Every failure is an ApiError, worded for the screens by textoDoErro.

import type { Registro } from "../../registros";
import {
  ApiError,
  type Consulta,
  componente,
  deuCerto,
  endereco,
  enviar,
  erroDaResposta,
  semSessao,
  valorDaResposta,
} from "./http";
import { type RespostaDeAutenticacao, renovarSessao, sessaoTerminou, tokenValido } from "./sessao";

export type { Consulta, PedidoHttp, RespostaHttp, TransporteHttp } from "./http";
export { ApiError, definirOrigem, definirTransporte, origem } from "./http";

const FALHA_PADRAO = "Não deu certo. Tente de novo.";

const TEXTOS: Record<string, string> = {
  NETWORK: "Sem conexão com o servidor. Confira a internet.",
  TIMEOUT: "Sem conexão com o servidor. Confira a internet.",
  RATE_LIMITED: "Muitas tentativas seguidas. Espere um pouco.",
  FORBIDDEN: "Você não participa mais desta conversa.",
  NOT_A_MEMBER: "Você não participa mais desta conversa.",
  NOT_ADMIN: "Só os administradores podem fazer isso aqui.",
  BLOCKED: "Não dá para mandar mensagem para esta pessoa.",
  ACCOUNT_SUSPENDED: "Esta conta está suspensa.",
  FEATURE_UNAVAILABLE: "Este recurso ainda não está disponível. Tente mais tarde.",
};

/** The Portuguese text a screen shows for a failure. Host refusals (plain texts) get the fallback. */
export function textoDoErro(erro: unknown, padrao: string = FALHA_PADRAO): string {
  if (!(erro instanceof ApiError)) {
    return erro instanceof Error && erro.message !== "" ? erro.message : padrao;
  }
  if (Object.hasOwn(TEXTOS, erro.code)) return TEXTOS[erro.code] as string;
  return erro.message !== "" ? erro.message : padrao;
}

/** A failure as the user reads it: the host's own text as it stands, else `textoDoErro`. */
export function textoDaFalha(erro: unknown): string {
  return typeof erro === "string" && erro !== "" ? erro : textoDoErro(erro);
}

export interface OpcoesRest {
  /** False sends no token and skips renewal. */
  auth?: boolean;
  timeoutMs?: number;
}

interface Requisicao extends OpcoesRest {
  consulta?: Consulta;
  corpo?: unknown;
}

async function pedir<T>(metodo: string, caminho: string, requisicao: Requisicao): Promise<T> {
  const { consulta, corpo, auth = true, timeoutMs = 20_000 } = requisicao;
  const url = endereco(caminho, consulta);
  let token: string | null = null;
  if (auth) {
    token = await tokenValido();
    if (!token) throw semSessao();
  }
  let resposta = await enviar(metodo, url, corpo, token, timeoutMs);
  if (auth && resposta.status === 401) {
    const erro = erroDaResposta(resposta);
    if (erro.code === "SESSION_REVOKED") {
      sessaoTerminou("SESSION_REVOKED");
      throw erro;
    }
    if (erro.code !== "TOKEN_EXPIRED" && erro.code !== "UNAUTHENTICATED") throw erro;
    const novo = await renovarSessao();
    // Resent once: a second 401 is the answer.
    resposta = await enviar(metodo, url, corpo, novo, timeoutMs);
  }
  if (!deuCerto(resposta)) throw erroDaResposta(resposta);
  return valorDaResposta(resposta) as T;
}

/** One operation per method; each answers the parsed JSON, or nothing for 204 or an empty body. */
export const rest = {
  get: <T = unknown>(caminho: string, consulta?: Consulta, opcoes: OpcoesRest = {}) =>
    pedir<T>("GET", caminho, { ...opcoes, consulta }),
  post: <T = unknown>(caminho: string, corpo?: unknown, opcoes: OpcoesRest = {}) =>
    pedir<T>("POST", caminho, { ...opcoes, corpo: corpo ?? {} }),
  patch: <T = unknown>(caminho: string, corpo?: unknown, opcoes: OpcoesRest = {}) =>
    pedir<T>("PATCH", caminho, { ...opcoes, corpo: corpo ?? {} }),
  put: <T = unknown>(caminho: string, corpo?: unknown, opcoes: OpcoesRest = {}) =>
    pedir<T>("PUT", caminho, { ...opcoes, corpo: corpo ?? {} }),
  del: <T = unknown>(caminho: string, consulta?: Consulta, opcoes: OpcoesRest = {}) =>
    pedir<T>("DELETE", caminho, { ...opcoes, consulta }),
};

// --- Endpoint table ---

export const VERSAO_DA_POLITICA = "2026-10-04.2";

export interface DescricaoDoAparelho {
  deviceId: string;
  deviceName: string;
  platform: string;
}

export interface InicioDoQr {
  qr: string;
  pairingId: string;
  secret: string;
  expiresAt: string;
  expiresIn: number;
}

export interface ConsultaDoQr {
  status: string;
  auth?: RespostaDeAutenticacao;
}

export interface PaginaDeSync {
  conversations: Registro[];
  messages: Registro[];
  removedConversationIds: string[];
  cursor: string | null;
  hasMore: boolean;
}

export interface PaginaDeMensagens {
  messages: Registro[];
  hasMore: boolean;
}

/** Which page of a conversation: the newest, the one before a message, or the one around it. */
export interface ConsultaDeMensagens {
  limit: number;
  beforeId?: number | null;
  around?: number | null;
}

export type AjusteDaConversa =
  { isMuted: boolean } | { isPinned: boolean } | { isArchived: boolean } | { markedUnread: false };

export type OpcaoDaConversa = { messageTtlSeconds: number | null } | { slowModeSeconds: number | null };

export interface PedidoDePresign {
  purpose: string;
  type: string;
  fileName: string;
  mimeType: string;
  fileSize: number;
}

export interface Presign {
  uploadUrl: string;
  method: string;
  headers: Record<string, string>;
  uploadId: string;
}

export interface ConclusaoDeEnvio {
  uploadId: string;
  width?: number | null;
  height?: number | null;
  durationMs?: number | null;
  thumbnailUploadId?: string | null;
}

export type CampoDePrivacidade = "photo" | "groupAdd" | "calls";

export interface RegraDePrivacidade {
  mode: string;
  allowUserIds: string[];
  denyUserIds: string[];
}

const c = componente;

export const api = {
  qr: {
    iniciar: (device: DescricaoDoAparelho) => rest.post<InicioDoQr>("/v1/auth/qr/start", { device }, { auth: false }),
    consultar: (pairingId: string, secret: string) =>
      rest.post<ConsultaDoQr>(
        "/v1/auth/qr/poll",
        { pairingId, secret, privacyPolicyVersion: VERSAO_DA_POLITICA },
        { auth: false, timeoutMs: 10_000 },
      ),
  },
  sair: () => rest.post<void>("/v1/auth/logout", {}, { timeoutMs: 6000 }),
  eu: () => rest.get<Registro>("/v1/me"),
  usuario: (userId: string) => rest.get<Registro>(`/v1/users/${c(userId)}`),
  buscarUsuarios: (q: string) => rest.get<{ users: Registro[] }>("/v1/users/search", { q, limit: 20 }),
  sync: (cursor: string | null) => rest.get<PaginaDeSync>("/v1/sync", { cursor, limit: 500 }, { timeoutMs: 30_000 }),
  conversas: {
    obter: (id: string) => rest.get<Registro>(`/v1/conversations/${c(id)}`),
    direta: (userId: string) => rest.post<Registro>("/v1/conversations", { type: "DIRECT", userId }),
    ajustes: (id: string, ajuste: AjusteDaConversa) =>
      rest.patch<Registro>(`/v1/conversations/${c(id)}/settings`, ajuste),
    lida: (id: string, lastReadMessageId: number) =>
      rest.post<void>(`/v1/conversations/${c(id)}/read`, { lastReadMessageId }),
    mensagens: (id: string, consulta: ConsultaDeMensagens) =>
      rest.get<PaginaDeMensagens>(`/v1/conversations/${c(id)}/messages`, { ...consulta }),
    opcoes: (id: string, opcao: OpcaoDaConversa) => rest.patch<Registro>(`/v1/conversations/${c(id)}/options`, opcao),
    rascunho: (id: string, text: string) =>
      rest.put<void>(`/v1/conversations/${c(id)}/draft`, { text, replyToMessageId: null }),
    /** At most 100 ids per call; the caller splits longer lists. */
    vistas: (id: string, messageIds: number[]) =>
      rest.post<{ views: { messageId: number; count: number }[] }>(`/v1/channels/${c(id)}/views`, { messageIds }),
    enviar: (id: string, payload: Registro) =>
      rest.post<{ message: Registro }>(`/v1/conversations/${c(id)}/messages`, payload),
  },
  mensagens: {
    editar: (publicId: string, content: string) => rest.patch<Registro>(`/v1/messages/${c(publicId)}`, { content }),
    apagar: (publicId: string, scope: "me" | "everyone") => rest.del<void>(`/v1/messages/${c(publicId)}`, { scope }),
    reagir: (publicId: string, reaction: string) =>
      rest.post<Registro | undefined>(`/v1/messages/${c(publicId)}/reactions`, { reaction }),
    tirarReacao: (publicId: string, reaction: string) =>
      rest.del<Registro | undefined>(`/v1/messages/${c(publicId)}/reactions/${c(reaction)}`),
    abrirUmaVez: (publicId: string) =>
      rest.post<{ message: Registro; attachments: Registro[] }>(`/v1/messages/${c(publicId)}/open`, {}),
  },
  midia: {
    presign: (pedido: PedidoDePresign) => rest.post<Presign>("/v1/media/presign", pedido),
    complete: ({ uploadId, width, height, durationMs, thumbnailUploadId }: ConclusaoDeEnvio) =>
      rest.post<{ attachmentId: string }>(
        "/v1/media/complete",
        thumbnailUploadId
          ? { uploadId, width, height, durationMs, thumbnailUploadId }
          : { uploadId, width, height, durationMs },
        { timeoutMs: 60_000 },
      ),
  },
  figurinhas: () => rest.get<{ packs: Registro[] }>("/v1/stickers"),
  privacidade: {
    obter: () => rest.get<{ available: boolean; rules: Registro }>("/v1/me/privacy"),
    // The three field names are plain words, so encoding them changes nothing; it keeps any other text in its place.
    gravar: (field: CampoDePrivacidade, regra: RegraDePrivacidade) =>
      rest.put<Registro>(`/v1/me/privacy/${c(field)}`, {
        mode: regra.mode,
        allowUserIds: regra.allowUserIds,
        denyUserIds: regra.denyUserIds,
      }),
  },
  traducao: {
    idiomas: () =>
      rest.get<{ enabled: boolean; languages: { code: string; name: string }[] }>("/v1/translate/languages"),
    traduzir: (text: string, to: string, messageId?: number | null) =>
      rest.post<{ text: string; from: string; to: string }>(
        "/v1/translate",
        typeof messageId === "number" ? { text, to, messageId } : { text, to },
      ),
  },
  pastas: () => rest.get<{ enabled: boolean; folders: Registro[] }>("/v1/folders"),
  historico: {
    pendentes: () => rest.get<{ transfers: { id: string; downloadUrl: string }[] }>("/v1/history"),
    concluido: (transferId: string) => rest.post<void>(`/v1/history/${c(transferId)}/done`, {}),
    pedir: () => rest.post<void>("/v1/history/request", {}),
  },
};
