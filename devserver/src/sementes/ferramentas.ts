// Building blocks for seeds and for the control API: people, conversations, media and messages made
// directly in the state (no events while a seed loads).
import { iso, novoId } from "../estado.js";
import { novaConversa } from "../conversas.js";
import { enviarMensagem, type Extras } from "../mensagens.js";
import { guardarObjeto, novoIdDeAnexo } from "../midia.js";
import type { Nucleo } from "../nucleo.js";
import type { Anexo, Conversa, Mensagem, Papel, TipoConversa, Usuario } from "../tipos.js";
import { documentoPdf, fotoPng } from "../imagens.js";
import { audioWav } from "../som.js";
import { VIDEO_AMOSTRA, videoWebm } from "../video.js";

export function pessoa(n: Nucleo, dados: Partial<Usuario> & Pick<Usuario, "id" | "name">): Usuario {
  const u: Usuario = {
    username: dados.id.replace(/^u-/, ""),
    avatarUrl: `${n.origem}/estatico/avatares/${encodeURIComponent(dados.id)}.svg`,
    phone: null,
    email: null,
    bio: null,
    lastSeenAt: iso(Date.now() - 3 * 3600_000),
    accountType: "PERSONAL",
    ...dados,
  };
  n.estado.usuarios.set(u.id, u);
  return u;
}

export function conversa(
  n: Nucleo, tipo: TipoConversa, membros: [string, Papel][], dados: Partial<Conversa> = {},
): Conversa {
  return novaConversa(n, tipo, membros.map(([userId, role]) => ({ userId, role })), dados);
}

export interface AnexoGerado {
  type: "IMAGE" | "VIDEO" | "DOCUMENT" | "AUDIO";
  fileName?: string;
  mimeType?: string;
  /** Bytes in base64; when absent a picture (IMAGE), a short WebM clip with its thumbnail (VIDEO), a tone (AUDIO) or a
   * PDF is made up. */
  base64?: string;
  width?: number;
  height?: number;
  durationMs?: number;
}

export function anexo(n: Nucleo, donoId: string, g: AnexoGerado): Anexo {
  const semente = g.fileName ?? novoId("f", 4);
  let bytes: Buffer;
  let mime = g.mimeType;
  let miniatura: string | null = null;
  let largura = g.width ?? null;
  let altura = g.height ?? null;
  let duracao = g.durationMs ?? null;
  if (g.base64) {
    bytes = Buffer.from(g.base64, "base64");
  } else if (g.type === "IMAGE") {
    largura ??= 640;
    altura ??= 480;
    bytes = fotoPng(semente, largura, altura);
    mime ??= "image/png";
  } else if (g.type === "VIDEO") {
    // The player reads size and length from the file, so the record says what the clip is, whatever was asked.
    bytes = videoWebm();
    ({ width: largura, height: altura, durationMs: duracao, mimeType: mime } = VIDEO_AMOSTRA);
    miniatura = guardarObjeto(n, fotoPng(`${semente}-mini`, largura, altura), "image/png");
  } else if (g.type === "AUDIO") {
    duracao ??= 2000;
    bytes = audioWav(duracao);
    mime ??= "audio/wav";
  } else {
    bytes = documentoPdf(g.fileName ?? "Documento");
    mime ??= "application/pdf";
  }
  mime ??= g.type === "VIDEO" ? "video/mp4" : g.type === "AUDIO" ? "audio/ogg" : "application/octet-stream";
  const a: Anexo = {
    id: novoIdDeAnexo(),
    ownerId: donoId,
    type: g.type,
    fileName: g.fileName ?? null,
    mimeType: mime,
    fileSize: bytes.length,
    width: largura,
    height: altura,
    durationMs: duracao,
    waveform: g.type === "AUDIO" ? [2, 5, 9, 4, 7, 3, 8, 6, 2, 5] : null,
    objetoId: guardarObjeto(n, bytes, mime),
    miniaturaObjetoId: miniatura,
  };
  n.estado.anexos.set(a.id, a);
  return a;
}

export interface NovaMensagem extends Extras {
  type?: string;
  content?: string | null;
  replyToMessageId?: number | null;
  attachments?: AnexoGerado[];
  viewOnce?: boolean;
  spoiler?: boolean;
  silent?: boolean;
  expiresInSeconds?: number;
  clientMessageId?: string;
}

/** Posts a message as anyone, skipping the client's rules (the control API and seeds speak for the phone). */
export function mensagem(n: Nucleo, de: string, c: Conversa, m: NovaMensagem, silencioso = false): Mensagem {
  const anexos = (m.attachments ?? []).map((g) => anexo(n, de, g));
  const tipo = m.type ?? (anexos[0]?.type ?? "TEXT");
  return enviarMensagem(
    n,
    de,
    {
      conversationId: c.id,
      clientMessageId: m.clientMessageId ?? null,
      type: tipo,
      content: m.content ?? null,
      replyToMessageId: m.replyToMessageId ?? null,
      attachmentIds: anexos.map((a) => a.id),
      viewOnce: m.viewOnce,
      spoiler: m.spoiler,
      silent: m.silent,
      expiresInSeconds: m.expiresInSeconds,
    },
    {
      livre: true,
      silencioso,
      extras: {
        createdAt: m.createdAt,
        meta: m.meta,
        poll: m.poll,
        live: m.live,
        authorSignature: m.authorSignature,
        forwardedFromMessageId: m.forwardedFromMessageId,
        purged: m.purged,
        soNoCelular: m.soNoCelular,
      },
    },
  );
}
