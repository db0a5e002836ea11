// The session: its record in the vault entry "sessao", the access token to use now, and the token renewal, which
// runs at most once at a time so that the refresh token reaches the server once per renewal.
import { cofreApagar, cofreGravar, cofreLer } from "../../host/comandos";
import { ApiError, deuCerto, endereco, enviar, erroDaResposta, semSessao, valorDaResposta } from "./http";

export interface Sessao {
  userId: string;
  sessionId: string;
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
}

/** What a pairing approval carries in `auth` and what the renewal answers. */
export interface RespostaDeAutenticacao {
  user: { id: string; [campo: string]: unknown };
  sessionId: string;
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
}

export type MotivoDoFim = "SESSION_REVOKED" | "REFRESH_FAILED";

const ENTRADA = "sessao";
const MARGEM_MS = 60_000;
const RENOVACAO_MS = 20_000;

let atual: Sessao | null = null;
let aparelho = "";
let aoTerminar: ((motivo: MotivoDoFim) => void) | null = null;
let renovacao: Promise<string> | null = null;

function texto(valor: unknown): string {
  return typeof valor === "string" ? valor : "";
}

function registro(valor: unknown): Sessao | null {
  if (typeof valor !== "object" || valor === null || Array.isArray(valor)) return null;
  const v = valor as Record<string, unknown>;
  return {
    userId: texto(v.userId),
    sessionId: texto(v.sessionId),
    accessToken: texto(v.accessToken),
    accessTokenExpiresAt: texto(v.accessTokenExpiresAt),
    refreshToken: texto(v.refreshToken),
  };
}

/** Reads the session from the vault. Any failure or unreadable text means no session. */
export async function lerSessao(): Promise<Sessao | null> {
  let lida: Sessao | null = null;
  try {
    const guardado = await cofreLer(ENTRADA);
    if (typeof guardado === "string" && guardado !== "") lida = registro(JSON.parse(guardado));
  } catch {
    lida = null;
  }
  atual = lida;
  return lida;
}

/** Makes the authentication answer the current session and writes it to the vault; a failing write fails. */
export async function gravarSessao(auth: RespostaDeAutenticacao): Promise<Sessao> {
  const sessao: Sessao = {
    userId: texto(auth?.user?.id),
    sessionId: texto(auth?.sessionId),
    accessToken: texto(auth?.accessToken),
    accessTokenExpiresAt: texto(auth?.accessTokenExpiresAt),
    refreshToken: texto(auth?.refreshToken),
  };
  atual = sessao;
  await cofreGravar(ENTRADA, JSON.stringify(sessao));
  return sessao;
}

/** Forgets the session and deletes it from the vault; a failing delete is ignored. */
export async function apagarSessao(): Promise<void> {
  atual = null;
  try {
    await cofreApagar(ENTRADA);
  } catch {
    // Nothing to do: the next start finds a stale entry at worst, and the server refuses its tokens.
  }
}

export function sessaoAtual(): Sessao | null {
  return atual;
}

export function definirAparelho(deviceId: string): void {
  aparelho = deviceId;
}

/** The one callback told when the server has ended the session. */
export function aoTerminarSessao(tratar: ((motivo: MotivoDoFim) => void) | null): void {
  aoTerminar = tratar;
}

/** Tells the start-up code that the server ended the session. */
export function sessaoTerminou(motivo: MotivoDoFim): void {
  aoTerminar?.(motivo);
}

function pertoDeExpirar(sessao: Sessao): boolean {
  const expira = Date.parse(sessao.accessTokenExpiresAt);
  // A date that does not parse never counts as close: the server judges such a token.
  return !Number.isNaN(expira) && expira - Date.now() < MARGEM_MS;
}

/** The access token to use now, renewed first when it runs out within a minute. Null without a session. */
export async function tokenValido(): Promise<string | null> {
  const sessao = atual;
  if (sessao === null) return null;
  if (!pertoDeExpirar(sessao)) return sessao.accessToken;
  try {
    return await renovarSessao();
  } catch (erro) {
    if (erro instanceof ApiError && erro.rede) return sessao.accessToken;
    throw erro;
  }
}

async function renovar(sessao: Sessao): Promise<string> {
  const resposta = await enviar(
    "POST",
    endereco("/v1/auth/refresh"),
    { refreshToken: sessao.refreshToken, deviceId: aparelho },
    null,
    RENOVACAO_MS,
  );
  if (!deuCerto(resposta)) {
    const erro = erroDaResposta(resposta);
    if (resposta.status === 401 || resposta.status === 403) {
      sessaoTerminou(erro.code === "SESSION_REVOKED" ? "SESSION_REVOKED" : "REFRESH_FAILED");
    }
    throw erro;
  }
  const auth = valorDaResposta(resposta) as RespostaDeAutenticacao;
  // A sign-out (or a new pairing) while the renewal ran wins: the old session's tokens must not return to the vault.
  if (atual === null || atual.sessionId !== sessao.sessionId || atual.refreshToken !== sessao.refreshToken) {
    throw semSessao();
  }
  return (await gravarSessao(auth)).accessToken;
}

/** Renews the tokens now and answers the new access token. Callers while one runs share its result. */
export function renovarSessao(): Promise<string> {
  if (renovacao !== null) return renovacao;
  const sessao = atual;
  if (sessao === null) return Promise.reject(semSessao());
  const emCurso = renovar(sessao).finally(() => {
    if (renovacao === emCurso) renovacao = null;
  });
  renovacao = emCurso;
  return emCurso;
}
