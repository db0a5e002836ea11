// Pairing by QR code, sessions and their tokens. Tokens are random texts handed out once; the server keeps
// only their sha256, so a state dump never shows a usable credential.
import { randomBytes } from "node:crypto";
import { ErroApi, erro } from "./erros.js";
import { hash, iso, novoId } from "./estado.js";
import type { Nucleo } from "./nucleo.js";
import { usuarioCompleto } from "./registros.js";
import type { Pareamento, Sessao, Usuario } from "./tipos.js";

const PLATAFORMAS = new Set(["desktop", "web"]);
/** Expired pairings still answer "EXPIRED" for this long, then they are forgotten (404). */
const GUARDA_EXPIRADO_MS = 10 * 60 * 1000;
const CHAVE_HISTORICO = /^[A-Za-z0-9_-]{43}$/;
/** The privacy policy the user agrees to by connecting; the page at /privacidade shows the same version. */
export const VERSAO_DA_POLITICA = "2026-10-04.2";

function texto(v: unknown, campo: string, max = 200): string {
  if (typeof v !== "string" || v.trim() === "" || v.length > max) throw erro.validacao(`Campo inválido: ${campo}`, { field: campo });
  return v;
}

export function iniciarPareamento(n: Nucleo, corpo: any) {
  const d = corpo?.device;
  if (!d || typeof d !== "object") throw erro.validacao("Campo inválido: device", { field: "device" });
  const device = {
    deviceId: texto(d.deviceId, "device.deviceId"),
    deviceName: typeof d.deviceName === "string" ? d.deviceName.slice(0, 200) : "",
    platform: texto(d.platform, "device.platform"),
  };
  if (!PLATAFORMAS.has(device.platform)) throw erro.validacao("Plataforma não aceita", { field: "device.platform" });
  limparPareamentos(n);
  const agora = Date.now();
  const segredo = randomBytes(24).toString("base64url");
  const id = novoId("par");
  const codigo = randomBytes(12).toString("base64url");
  const p: Pareamento = {
    id,
    segredoHash: hash(segredo),
    codigo,
    qr: `dovuro://vincular?p=${id}&c=${codigo}`,
    createdAt: agora,
    expiresAt: agora + n.config.pareamentoSegundos * 1000,
    device,
    status: "WAITING",
    sessionId: null,
    auth: null,
  };
  n.estado.pareamentos.set(id, p);
  const auto = n.config.celular.aprovarAutomaticoMs;
  if (auto !== null) {
    // The demo phone approves the first code it sees, once; later sign-ins need a real "scan".
    n.config.celular.aprovarAutomaticoMs = null;
    n.depois(auto, () => {
      if (n.estado.pareamentos.get(id) === p && situacao(p) === "WAITING") aprovarPareamento(n, p, n.estado.contaPrincipal, null);
    });
  }
  return { qr: p.qr, pairingId: id, secret: segredo, expiresAt: iso(p.expiresAt), expiresIn: n.config.pareamentoSegundos };
}

function situacao(p: Pareamento): "WAITING" | "APPROVED" | "EXPIRED" {
  if (p.status === "APPROVED") return "APPROVED";
  return Date.now() >= p.expiresAt ? "EXPIRED" : "WAITING";
}

function limparPareamentos(n: Nucleo): void {
  const limite = Date.now() - GUARDA_EXPIRADO_MS;
  for (const [id, p] of n.estado.pareamentos) if (p.expiresAt < limite) n.estado.pareamentos.delete(id);
}

export function consultarPareamento(n: Nucleo, corpo: any) {
  const id = typeof corpo?.pairingId === "string" ? corpo.pairingId : "";
  const segredo = typeof corpo?.secret === "string" ? corpo.secret : "";
  limparPareamentos(n);
  const p = n.estado.pareamentos.get(id);
  // A wrong secret reads exactly like an unknown pairing.
  if (!p || p.segredoHash !== hash(segredo)) throw erro.naoEncontrado("Pareamento não encontrado");
  // Connecting means agreeing to the current privacy policy: a poll that names another version gets no session.
  // One that names none is taken as the current one, as the version only became part of the poll later.
  const versao = corpo?.privacyPolicyVersion;
  if (versao !== undefined && versao !== VERSAO_DA_POLITICA) {
    throw erro.validacao("Versão da política de privacidade diferente da atual", {
      field: "privacyPolicyVersion", current: VERSAO_DA_POLITICA,
    });
  }
  const s = situacao(p);
  if (s === "APPROVED") {
    // The session's first tokens are handed out once; the pairing is gone afterwards.
    n.estado.pareamentos.delete(id);
    const sessao = p.sessionId ? n.estado.sessoes.get(p.sessionId) : undefined;
    if (sessao) sessao.privacyPolicyVersion = VERSAO_DA_POLITICA;
    return { status: "APPROVED", auth: p.auth };
  }
  return { status: s, expiresAt: iso(p.expiresAt) };
}

/** Finds a waiting pairing from the text the phone read in the QR code (or from its id). */
export function acharPareamento(n: Nucleo, qr: string | undefined, pairingId: string | undefined) {
  let chave: string | null = null;
  let p: Pareamento | undefined;
  if (typeof qr === "string" && qr !== "") {
    const corte = qr.indexOf("&k=");
    const base = corte >= 0 ? qr.slice(0, corte) : qr;
    chave = corte >= 0 ? qr.slice(corte + 3).trim() : null;
    p = [...n.estado.pareamentos.values()].find((x) => x.qr === base);
  } else if (typeof pairingId === "string") {
    p = n.estado.pareamentos.get(pairingId);
  }
  if (!p) throw erro.naoEncontrado("Pareamento não encontrado");
  if (situacao(p) !== "WAITING") throw new ErroApi(409, "CONFLICT", `Pareamento ${situacao(p)}`);
  if (chave !== null && !CHAVE_HISTORICO.test(chave)) throw erro.validacao("Chave do histórico inválida no QR");
  return { pareamento: p, chave };
}

export function aprovarPareamento(n: Nucleo, p: Pareamento, userId: string, chave: string | null): Sessao {
  const u = n.estado.usuarios.get(userId);
  if (!u) throw erro.naoEncontrado("Usuário não encontrado");
  const sessao: Sessao = {
    id: novoId("ses"),
    userId,
    deviceId: p.device.deviceId,
    deviceName: p.device.deviceName,
    platform: p.device.platform,
    createdAt: iso(),
    revokedAt: null,
    refreshAtual: "",
    refreshAntigos: new Set(),
    chaveHistorico: chave,
    privacyPolicyVersion: null,
  };
  n.estado.sessoes.set(sessao.id, sessao);
  p.status = "APPROVED";
  p.sessionId = sessao.id;
  p.auth = emitirTokens(n, sessao, u);
  return sessao;
}

function emitirTokens(n: Nucleo, s: Sessao, u: Usuario) {
  const accessToken = `at_${randomBytes(32).toString("base64url")}`;
  const refreshToken = `rt_${randomBytes(32).toString("base64url")}`;
  const expira = Date.now() + n.config.acessoSegundos * 1000;
  n.estado.tokens.set(hash(accessToken), { sessionId: s.id, expiresAt: expira });
  if (s.refreshAtual) s.refreshAntigos.add(s.refreshAtual);
  s.refreshAtual = hash(refreshToken);
  n.estado.refreshes.set(s.refreshAtual, s.id);
  return {
    user: usuarioCompleto(u),
    sessionId: s.id,
    accessToken,
    accessTokenExpiresAt: iso(expira),
    refreshToken,
  };
}

export function renovar(n: Nucleo, corpo: any) {
  const token = typeof corpo?.refreshToken === "string" ? corpo.refreshToken : "";
  const h = hash(token);
  const s = n.estado.sessoes.get(n.estado.refreshes.get(h) ?? "");
  if (!s) throw erro.naoAutenticado("Token de renovação desconhecido");
  if (s.revokedAt) throw erro.sessaoRevogada();
  if (s.refreshAtual !== h) throw erro.naoAutenticado("Token de renovação já usado");
  if (typeof corpo?.deviceId === "string" && corpo.deviceId !== "" && corpo.deviceId !== s.deviceId) {
    throw erro.naoAutenticado("Aparelho diferente do pareado");
  }
  const u = n.estado.usuarios.get(s.userId);
  if (!u) throw erro.naoAutenticado();
  return emitirTokens(n, s, u);
}

export interface Autenticado {
  sessao: Sessao;
  usuario: Usuario;
}

/** Checks an access token; the error's code is what the client acts on (renew, or sign out). */
export function autenticar(n: Nucleo, token: string | null | undefined): Autenticado {
  if (!token) throw erro.naoAutenticado();
  const t = n.estado.tokens.get(hash(token));
  if (!t) throw erro.naoAutenticado("Token desconhecido");
  const sessao = n.estado.sessoes.get(t.sessionId);
  if (!sessao) throw erro.naoAutenticado();
  if (sessao.revokedAt) throw erro.sessaoRevogada();
  if (t.expiresAt <= Date.now()) throw erro.tokenExpirado();
  const usuario = n.estado.usuarios.get(sessao.userId);
  if (!usuario) throw erro.naoAutenticado();
  return { sessao, usuario };
}

export function tokenDoCabecalho(valor: string | undefined): string | null {
  if (!valor) return null;
  const m = /^Bearer\s+(\S+)$/i.exec(valor.trim());
  return m ? m[1] : null;
}

/** Ends a session: its sockets hear "session:revoked" (as do the user's other sessions) and are dropped. */
export function revogar(n: Nucleo, sessao: Sessao): void {
  if (sessao.revokedAt) return;
  sessao.revokedAt = iso();
  n.emitir(sessao.userId, "session:revoked", { sessionId: sessao.id });
  n.io?.in(`s:${sessao.id}`).disconnectSockets(true);
}

export function expirarTokens(n: Nucleo, sessionId?: string): number {
  let total = 0;
  for (const t of n.estado.tokens.values()) {
    if (sessionId && t.sessionId !== sessionId) continue;
    if (t.expiresAt > Date.now()) {
      t.expiresAt = Date.now() - 1;
      total++;
    }
  }
  return total;
}
