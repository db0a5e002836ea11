// The phone's history archive: "TMB1", a 24-byte nonce, then XChaCha20-Poly1305 (empty associated data)
// over a gzip stream of one JSON document. The key is the one the phone read from the pairing QR text;
// the server only stores and lists the encrypted bytes.
import { gzipSync } from "node:zlib";
import { createRequire } from "node:module";
import { erro } from "./erros.js";
import { iso, novoId } from "./estado.js";
import { guardarObjeto } from "./midia.js";
import type { Nucleo } from "./nucleo.js";
import { conversaPara, enderecoObjeto, mensagemPara, usuarioCompleto } from "./registros.js";
import type { Sessao, Transferencia } from "./tipos.js";

// The package's ESM build points at a file it does not ship; its CommonJS build is complete.
const sodium = createRequire(import.meta.url)("libsodium-wrappers") as typeof import("libsodium-wrappers");

export const APP = "dovuro-zezirezov";
const MAGICA = Buffer.from("TMB1", "ascii");

export async function prepararCifra(): Promise<void> {
  await sodium.ready;
}

export function chaveDeTexto(texto: string): Uint8Array {
  const bytes = Buffer.from(texto, "base64url");
  if (bytes.length !== 32 || bytes.toString("base64url") !== texto) throw new Error("chave do histórico inválida");
  return new Uint8Array(bytes);
}

export function cifrar(documento: unknown, chave: Uint8Array): Buffer {
  const nonce = sodium.randombytes_buf(24);
  const claro = gzipSync(Buffer.from(JSON.stringify(documento), "utf8"));
  const cifrado = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(claro, null, null, nonce, chave);
  return Buffer.concat([MAGICA, Buffer.from(nonce), Buffer.from(cifrado)]);
}

/** The store key the desktop gives a message: sender and client id, else the public id. */
export function chaveDaMensagem(m: { senderId: string; clientMessageId: string | null; publicId: string }): string {
  return m.clientMessageId ? `${m.senderId}:${m.clientMessageId}` : `p:${m.publicId}`;
}

/** Everything the phone knows of the user's conversations, purged and phone-only messages in full. */
export function documentoDoHistorico(n: Nucleo, userId: string) {
  const e = n.estado;
  const mensagens: unknown[] = [];
  const conversas: unknown[] = [];
  const pessoas = new Set<string>([userId]);
  for (const c of e.conversas.values()) {
    if (!e.membro(c, userId)) continue;
    const r = conversaPara(n, c, userId);
    conversas.push({ ...r, lastMessage: null });
    for (const m of c.members) pessoas.add(m.userId);
    // Phone-only messages go in; what the user deleted for himself or cleared from the conversation does not,
    // or the import would bring it back.
    const limpaAte = c.estados.get(userId)?.clearedUpToId ?? null;
    for (const m of e.mensagensDe(c.id)) {
      if (m.ocultaPara.has(userId) || (limpaAte !== null && m.id <= limpaAte)) continue;
      const registro: Record<string, unknown> = mensagemPara(n, { ...m, purged: false }, userId);
      delete registro.sender;
      delete registro.purged;
      registro.key = chaveDaMensagem(m);
      registro.localAttachments = [];
      registro.localStatus = null;
      registro.hidden = false;
      mensagens.push(registro);
    }
  }
  const usuarios = [...pessoas].map((id) => e.usuarios.get(id)).filter((u) => u !== undefined).map(usuarioCompleto);
  return { app: APP, v: 1, userId, exportedAt: iso(), messages: mensagens, conversations: conversas, users: usuarios };
}

/** The phone packs and uploads its history for one session and tells that session it is waiting. */
export function enviarHistorico(n: Nucleo, sessao: Sessao): Transferencia {
  if (!sessao.chaveHistorico) throw erro.validacao("O celular não tem a chave do histórico desta sessão (o QR não trazia &k=)");
  if (sessao.revokedAt) throw erro.sessaoRevogada();
  const bytes = cifrar(documentoDoHistorico(n, sessao.userId), chaveDeTexto(sessao.chaveHistorico));
  const t: Transferencia = {
    id: novoId("hist"),
    sessionId: sessao.id,
    userId: sessao.userId,
    objetoId: guardarObjeto(n, bytes, "application/octet-stream"),
    createdAt: iso(),
    doneAt: null,
  };
  n.estado.transferencias.set(t.id, t);
  n.emitirSessao(sessao.id, "history:ready", { transferId: t.id });
  return t;
}

export function agendarHistorico(n: Nucleo, sessao: Sessao): void {
  if (!sessao.chaveHistorico) return;
  n.depois(n.config.celular.historicoAtrasoMs, () => {
    if (!sessao.revokedAt) enviarHistorico(n, sessao);
  });
}

export function pendentes(n: Nucleo, sessao: Sessao) {
  const transfers = [...n.estado.transferencias.values()]
    .filter((t) => t.sessionId === sessao.id && t.doneAt === null)
    .map((t) => ({
      id: t.id,
      downloadUrl: enderecoObjeto(n, t.objetoId),
      createdAt: t.createdAt,
      size: n.estado.objetos.get(t.objetoId)?.bytes.length ?? 0,
    }));
  return { transfers };
}

export function concluirTransferencia(n: Nucleo, sessao: Sessao, id: string): void {
  const t = n.estado.transferencias.get(id);
  if (!t || t.sessionId !== sessao.id) throw erro.naoEncontrado("Transferência não encontrada");
  t.doneAt ??= iso();
}

export function pedirHistorico(n: Nucleo, sessao: Sessao): void {
  agendarHistorico(n, sessao);
}
