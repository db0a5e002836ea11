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
import { type Geracao, historicoGerado, lerGeracao } from "./historicoGerado.js";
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

function selar(claro: Uint8Array, chave: Uint8Array): Buffer {
  const nonce = sodium.randombytes_buf(24);
  const cifrado = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(claro, null, null, nonce, chave);
  return Buffer.concat([MAGICA, Buffer.from(nonce), Buffer.from(cifrado)]);
}

// The phone favours speed over size: a benchmark's archive of 20 000 messages packs twice as fast at level 1.
function comprimir(documento: unknown): Buffer {
  return gzipSync(Buffer.from(JSON.stringify(documento), "utf8"), { level: 1 });
}

export function cifrar(documento: unknown, chave: Uint8Array): Buffer {
  return selar(comprimir(documento), chave);
}

/** Archives the desktop must refuse, each failing at another of its checks: bytes damaged after sealing (the tag
 * fails), sealed with a key other than the QR's, and sealed with the right key over a gzip stream cut in half. */
export const DEFEITOS = ["normal", "corrompido", "chaveErrada", "conteudoCorrompido"] as const;
export type Defeito = (typeof DEFEITOS)[number];

export function arquivoComDefeito(documento: unknown, chave: Uint8Array, defeito: Defeito): Buffer {
  if (defeito === "chaveErrada") return cifrar(documento, sodium.randombytes_buf(32));
  if (defeito === "conteudoCorrompido") {
    const gz = comprimir(documento);
    return selar(gz.subarray(0, Math.floor(gz.length / 2)), chave);
  }
  const bytes = cifrar(documento, chave);
  if (defeito === "corrompido") {
    const meio = MAGICA.length + 24 + Math.floor((bytes.length - MAGICA.length - 24) / 2);
    bytes[meio] ^= 0xff;
  }
  return bytes;
}

/** The store key the desktop gives a message: sender and client id, else the public id. */
export function chaveDaMensagem(m: { senderId: string; clientMessageId: string | null; publicId: string }): string {
  return m.clientMessageId ? `${m.senderId}:${m.clientMessageId}` : `p:${m.publicId}`;
}

/** Message, conversation and user records of everything the user can see in `n`'s state, phone-only messages
 * and purged content in full. */
export function registrosDoCelular(n: Nucleo, userId: string) {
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
  return { messages: mensagens, conversations: conversas, users: usuarios };
}

/** Everything the phone knows of the user's conversations, plus a made-up history when asked for one. */
export function documentoDoHistorico(n: Nucleo, userId: string, gerar: Geracao | null = null) {
  const doc = registrosDoCelular(n, userId);
  if (gerar) {
    const extra = registrosDoCelular(historicoGerado(n, userId, gerar), userId);
    doc.messages.push(...extra.messages);
    doc.conversations.push(...extra.conversations);
    const conhecidos = new Set(doc.users.map((u) => u.id));
    doc.users.push(...extra.users.filter((u) => !conhecidos.has(u.id)));
  }
  return { app: APP, v: 1, userId, exportedAt: iso(), ...doc };
}

/** What the phone puts into one archive: a defect to test the desktop's failure path, and a made-up history. */
export interface PedidoDeArquivo {
  arquivo?: Defeito;
  gerar?: Geracao | null;
}

/** The phone packs and uploads its history for one session and tells that session it is waiting. Without a defect
 * of its own, the upload takes the one armed in the config and leaves the next upload normal. */
export function enviarHistorico(n: Nucleo, sessao: Sessao, pedido: PedidoDeArquivo = {}): Transferencia {
  if (!sessao.chaveHistorico) throw erro.validacao("O celular não tem a chave do histórico desta sessão (o QR não trazia &k=)");
  if (sessao.revokedAt) throw erro.sessaoRevogada();
  let defeito = pedido.arquivo;
  if (defeito === undefined) {
    defeito = n.config.celular.proximoArquivo;
    n.config.celular.proximoArquivo = "normal";
  }
  const documento = documentoDoHistorico(n, sessao.userId, pedido.gerar ?? null);
  const bytes = arquivoComDefeito(documento, chaveDeTexto(sessao.chaveHistorico), defeito);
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

/** Reads the archive options of the control API's upload call; anything malformed is a 400. */
export function pedidoDeArquivo(d: Record<string, unknown>): PedidoDeArquivo {
  const pedido: PedidoDeArquivo = {};
  if (d.arquivo !== undefined) {
    if (!(DEFEITOS as readonly unknown[]).includes(d.arquivo)) throw erro.validacao(`arquivo: ${DEFEITOS.join(", ")}`, { field: "arquivo" });
    pedido.arquivo = d.arquivo as Defeito;
  }
  if (d.gerar !== undefined) pedido.gerar = lerGeracao(d.gerar);
  return pedido;
}
