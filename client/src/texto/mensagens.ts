// Summaries, previews, system-event texts and delivery status of stored message records. Records come from the
// store as the server sent them, so every field is read defensively: a field of the wrong kind counts as absent.

import { objetoOuNulo, type Registro } from "../registros";
import { textoSemFormatacao } from "./formatar";
import { descreverPrazo, duracao, listaDeNomes, nomeDaMidia, primeiroNome } from "./formatos";

function texto(valor: unknown): string {
  return typeof valor === "string" ? valor : "";
}

const objeto = objetoOuNulo;

function lista(valor: unknown): unknown[] {
  return Array.isArray(valor) ? valor : [];
}

function numero(valor: unknown): number | null {
  return typeof valor === "number" && Number.isFinite(valor) ? valor : null;
}

function presente(valor: unknown): boolean {
  return valor !== undefined && valor !== null && valor !== false;
}

/** A JSON text read as an object; anything unreadable reads as nothing. */
function lerJson(valor: unknown): Registro | null {
  if (objeto(valor)) return objeto(valor);
  if (typeof valor !== "string" || valor.trim() === "") return null;
  try {
    return objeto(JSON.parse(valor));
  } catch {
    return null;
  }
}

/** Whether the id names the user; with no signed-in user nothing is the user's own. */
function ehMeu(id: unknown, eu: string): boolean {
  return eu !== "" && id === eu;
}

function emojiDaMidia(tipo: string): string {
  if (tipo === "VIDEO") return "🎥";
  if (tipo === "AUDIO") return "🎤";
  return "📷";
}

// --- System events ---

function textoDaChamada(evento: Registro, valor: Registro | null, eu: string): string {
  const base = valor?.type === "VIDEO" ? "Chamada de vídeo" : "Chamada de voz";
  const minha = ehMeu(evento.actorId, eu);
  const segundos = numero(valor?.durationSeconds);
  switch (valor?.reason) {
    case "COMPLETED":
      return segundos === null ? base : `${base} · ${duracao(segundos * 1000)}`;
    case "MISSED":
      return minha ? `${base} não atendida` : `${base} perdida`;
    case "DECLINED":
      return `${base} recusada`;
    case "CANCELLED":
      return minha ? `${base} cancelada` : `${base} perdida`;
    case "FAILED":
      return `${base} interrompida`;
    default:
      return base;
  }
}

function textoDoAjuste(ator: string, valor: string): string {
  const corte = valor.indexOf(":");
  const chave = corte < 0 ? valor : valor.slice(0, corte);
  const parte = corte < 0 ? "" : valor.slice(corte + 1);
  const ligado = parte === "true";
  switch (chave) {
    case "onlyAdminsPost":
      return ligado ? `${ator} deixou só os admins mandarem mensagens` : `${ator} liberou todos para mandar mensagens`;
    case "onlyAdminsEdit":
      return ligado ? `${ator} deixou só os admins editarem o grupo` : `${ator} liberou todos para editar o grupo`;
    case "forum":
      return ligado ? `${ator} ligou os tópicos do grupo` : `${ator} desligou os tópicos do grupo`;
    case "permissions":
      return `${ator} mudou o que os participantes podem fazer`;
    case "slowModeSeconds": {
      const s = Number(parte);
      return parte.trim() !== "" && s > 0
        ? `${ator} ligou o modo lento: uma mensagem a cada ${descreverPrazo(s)}`
        : `${ator} desligou o modo lento`;
    }
    default:
      return `${ator} mudou as configurações do grupo`;
  }
}

/** The text of a "SYSTEM" message from its JSON content. */
export function textoDoEvento(content: unknown, eu = ""): string {
  const evento = lerJson(content);
  if (evento === null || typeof evento.event !== "string") return "Atualização do grupo";
  const ator = ehMeu(evento.actorId, eu) ? "Você" : texto(evento.actorName) || "Alguém";
  const ids = lista(evento.targetIds);
  const nomes = lista(evento.targetNames).map((n, i) => (ehMeu(ids[i], eu) ? "você" : texto(n)));
  const alvos = listaDeNomes(nomes);
  const soVoce = ids.length === 1 && ehMeu(ids[0], eu);
  const bruto = evento.value;
  const valor = typeof bruto === "string" ? bruto : typeof bruto === "number" ? String(bruto) : "";
  switch (evento.event) {
    case "CALL":
      return textoDaChamada(evento, lerJson(bruto), eu);
    case "GROUP_CREATED":
      return valor ? `${ator} criou o grupo "${valor}"` : `${ator} criou o grupo`;
    case "CHANNEL_CREATED":
      return valor ? `Canal "${valor}" criado` : "Canal criado";
    case "TOPIC_CREATED": {
      const titulo = texto(lerJson(bruto)?.title);
      return titulo ? `${ator} criou o tópico "${titulo}"` : `${ator} criou um tópico`;
    }
    case "MEMBER_ADDED":
      return `${ator} adicionou ${alvos || "novos membros"}`;
    case "MEMBER_REMOVED":
      return `${ator} removeu ${alvos || "um membro"}`;
    case "MEMBER_LEFT":
      return `${ator} saiu do grupo`;
    case "MEMBER_JOINED":
      return `${ator} entrou no grupo pelo convite`;
    case "TITLE_CHANGED":
      return valor ? `${ator} mudou o nome do grupo para "${valor}"` : `${ator} mudou o nome do grupo`;
    case "AVATAR_CHANGED":
      return valor ? `${ator} mudou a foto do grupo` : `${ator} removeu a foto do grupo`;
    case "DESCRIPTION_CHANGED":
      return `${ator} mudou a descrição do grupo`;
    case "ADMIN_PROMOTED":
      return soVoce ? `${ator} tornou você admin` : `${ator} tornou ${alvos || "um membro"} admin`;
    case "ADMIN_DEMOTED":
      return soVoce ? `${ator} removeu você dos admins` : `${ator} removeu ${alvos || "um membro"} dos admins`;
    case "TTL_CHANGED": {
      const s = valor.trim() === "" ? 0 : Number(valor);
      return Number.isFinite(s) && s !== 0
        ? `${ator} ligou as mensagens temporárias. As novas somem depois de ${descreverPrazo(s)}.`
        : `${ator} desligou as mensagens temporárias`;
    }
    case "SETTINGS_CHANGED":
      return textoDoAjuste(ator, valor);
    case "MESSAGE_PINNED": {
      const previa = texto(lerJson(bruto)?.preview);
      return previa ? `${ator} fixou uma mensagem: "${previa}"` : `${ator} fixou uma mensagem`;
    }
    default:
      return "Atualização do grupo";
  }
}

// --- Summaries ---

function resumoPorTipo(m: Registro, eu: string): string {
  const tipo = texto(m.type);
  const conteudo = texto(m.content);
  const legenda = conteudo.trim() === "" ? "" : textoSemFormatacao(conteudo.trim());
  const anexos = lista(m.attachments);
  const primeiro = objeto(anexos[0]);
  const ms = numero(primeiro?.durationMs);
  const meta = objeto(m.meta);
  switch (tipo) {
    case "TEXT":
      return textoSemFormatacao(conteudo).replace(/\s+/g, " ").trim();
    case "IMAGE":
      if (legenda) return `📷 ${legenda}`;
      return anexos.length > 1 ? `📷 ${anexos.length} fotos` : "📷 Foto";
    case "VIDEO":
      if (presente(meta?.gif)) return "GIF";
      if (presente(meta?.videoNote)) return ms === null ? "📹 Vídeo redondo" : `📹 Vídeo redondo (${duracao(ms)})`;
      if (legenda) return `🎥 ${legenda}`;
      return ms === null ? "🎥 Vídeo" : `🎥 Vídeo (${duracao(ms)})`;
    case "AUDIO":
      return `🎤 Áudio ${duracao(ms)}`;
    case "DOCUMENT":
      return `📄 ${legenda || texto(primeiro?.fileName) || "Documento"}`;
    case "LOCATION":
      if (presente(m.live)) return "📍 Localização em tempo real";
      return `📍 ${texto(lerJson(conteudo)?.name) || "Localização"}`;
    case "STICKER":
      return `${texto(objeto(m.sticker)?.emoji) || "🙂"} Figurinha`;
    case "CONTACT":
      return `👤 ${texto(lerJson(conteudo)?.name) || "Contato"}`;
    case "POLL":
      return `📊 ${texto(lerJson(conteudo)?.question) || "Enquete"}`;
    case "SYSTEM": {
      const evento = textoDoEvento(m.content, eu);
      if (evento.startsWith("Chamada de vídeo")) return `🎥 ${evento}`;
      if (evento.startsWith("Chamada de voz")) return `📞 ${evento}`;
      return evento;
    }
    default:
      return "";
  }
}

/** A one-line summary of any message, for previews, notifications and replies. */
export function resumoDaMensagem(mensagem: Registro | null | undefined, eu = ""): string {
  const m = objeto(mensagem);
  if (m === null) return "";
  if (presente(m.deletedAt)) {
    return ehMeu(m.senderId, eu) ? "Você apagou esta mensagem" : "Esta mensagem foi apagada";
  }
  if (m.unavailable === true) return "Mensagem indisponível neste computador";
  if (m.viewOnce === true) {
    const tipo = texto(m.type);
    return `${emojiDaMidia(tipo)} ${nomeDaMidia(tipo)} de visualização única`;
  }
  return resumoPorTipo(m, eu);
}

/** The second line of a conversation row. */
export function previaDaConversa(
  mensagem: Registro | null | undefined,
  tipoDaConversa: string | null | undefined,
  eu = "",
): string {
  const m = objeto(mensagem);
  if (m === null) return "";
  const r = resumoDaMensagem(m, eu);
  const tipo = tipoDaConversa || "DIRECT";
  if (m.type === "SYSTEM" || presente(m.deletedAt) || tipo === "CHANNEL") return r;
  if (tipo === "DIRECT") return r;
  if (ehMeu(m.senderId, eu)) return `Você: ${r}`;
  const nome = texto(m.senderName) || texto(objeto(m.sender)?.name);
  return `${primeiroNome(nome)}: ${r}`;
}

export type StatusDeEntrega = "FAILED" | "SENDING" | "PENDING" | "READ" | "DELIVERED" | "SENT";

/** Where the user's own message stands, from its local status and the other side's read and delivery marks. */
export function statusDeEntrega(
  mensagem: Registro,
  deliveredUpToId?: number | null,
  readUpToId?: number | null,
): StatusDeEntrega {
  const m = objeto(mensagem) ?? {};
  if (m.localStatus === "FAILED") return "FAILED";
  if (m.localStatus === "SENDING") return "SENDING";
  const id = numero(m.id);
  if (m.localStatus === "PENDING" || id === null) return "PENDING";
  const lida = numero(readUpToId);
  if (lida !== null && id <= lida) return "READ";
  const entregue = numero(deliveredUpToId);
  if (entregue !== null && id <= entregue) return "DELIVERED";
  return "SENT";
}
