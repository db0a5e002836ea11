import { describe, expect, it } from "vitest";
import { previaDaConversa, resumoDaMensagem, statusDeEntrega, textoDoEvento } from "../../src/texto/index";

const EU = "u-eu";

function evento(event: string, extra: Record<string, unknown> = {}): string {
  return JSON.stringify({ event, actorId: "u-ana", actorName: "Ana Souza", ...extra });
}

describe("textoDoEvento", () => {
  const alvos = (ids: string[], names: string[]) => ({ targetIds: ids, targetNames: names });
  it.each([
    ["not JSON", "{oops", "Atualização do grupo"],
    ["JSON without a text event", JSON.stringify({ event: 3 }), "Atualização do grupo"],
    ["unlisted event", evento("SOMETHING_NEW"), "Atualização do grupo"],
    ["created with a title", evento("GROUP_CREATED", { value: "Família" }), 'Ana Souza criou o grupo "Família"'],
    ["created by me", evento("GROUP_CREATED", { actorId: EU }), "Você criou o grupo"],
    ["created by nobody known", JSON.stringify({ event: "GROUP_CREATED" }), "Alguém criou o grupo"],
    ["channel with title", evento("CHANNEL_CREATED", { value: "Avisos" }), 'Canal "Avisos" criado'],
    ["channel without", evento("CHANNEL_CREATED"), "Canal criado"],
    ["topic", evento("TOPIC_CREATED", { value: '{"title":"Viagem"}' }), 'Ana Souza criou o tópico "Viagem"'],
    ["topic without title", evento("TOPIC_CREATED", { value: "{}" }), "Ana Souza criou um tópico"],
    ["added one", evento("MEMBER_ADDED", alvos(["u-b"], ["Bia"])), "Ana Souza adicionou Bia"],
    ["added two", evento("MEMBER_ADDED", alvos(["u-b", EU], ["Bia", "Eu"])), "Ana Souza adicionou Bia e você"],
    [
      "added three",
      evento("MEMBER_ADDED", alvos(["u-b", "u-c", "u-d"], ["Bia", "Caio", "Duda"])),
      "Ana Souza adicionou Bia, Caio e Duda",
    ],
    ["added nobody", evento("MEMBER_ADDED"), "Ana Souza adicionou novos membros"],
    ["removed", evento("MEMBER_REMOVED", alvos([EU], ["Eu"])), "Ana Souza removeu você"],
    ["removed nobody", evento("MEMBER_REMOVED"), "Ana Souza removeu um membro"],
    ["left", evento("MEMBER_LEFT"), "Ana Souza saiu do grupo"],
    ["joined", evento("MEMBER_JOINED"), "Ana Souza entrou no grupo pelo convite"],
    ["title", evento("TITLE_CHANGED", { value: "Novo" }), 'Ana Souza mudou o nome do grupo para "Novo"'],
    ["title cleared", evento("TITLE_CHANGED"), "Ana Souza mudou o nome do grupo"],
    ["avatar", evento("AVATAR_CHANGED", { value: "https://x/y.png" }), "Ana Souza mudou a foto do grupo"],
    ["avatar removed", evento("AVATAR_CHANGED", { value: null }), "Ana Souza removeu a foto do grupo"],
    ["description", evento("DESCRIPTION_CHANGED"), "Ana Souza mudou a descrição do grupo"],
    ["promoted me", evento("ADMIN_PROMOTED", alvos([EU], ["Eu"])), "Ana Souza tornou você admin"],
    [
      "promoted others",
      evento("ADMIN_PROMOTED", alvos(["u-b", EU], ["Bia", "Eu"])),
      "Ana Souza tornou Bia e você admin",
    ],
    ["promoted nobody", evento("ADMIN_PROMOTED"), "Ana Souza tornou um membro admin"],
    ["demoted me", evento("ADMIN_DEMOTED", alvos([EU], ["Eu"])), "Ana Souza removeu você dos admins"],
    ["demoted other", evento("ADMIN_DEMOTED", alvos(["u-b"], ["Bia"])), "Ana Souza removeu Bia dos admins"],
    ["demoted nobody", evento("ADMIN_DEMOTED"), "Ana Souza removeu um membro dos admins"],
    [
      "ttl of a day",
      evento("TTL_CHANGED", { value: "86400" }),
      "Ana Souza ligou as mensagens temporárias. As novas somem depois de 24 horas.",
    ],
    [
      "ttl as a number",
      evento("TTL_CHANGED", { value: 604800 }),
      "Ana Souza ligou as mensagens temporárias. As novas somem depois de 7 dias.",
    ],
    ["ttl zero", evento("TTL_CHANGED", { value: "0" }), "Ana Souza desligou as mensagens temporárias"],
    ["ttl absent", evento("TTL_CHANGED"), "Ana Souza desligou as mensagens temporárias"],
    ["ttl not a number", evento("TTL_CHANGED", { value: "x" }), "Ana Souza desligou as mensagens temporárias"],
    ["pinned", evento("MESSAGE_PINNED", { value: '{"preview":"oi"}' }), 'Ana Souza fixou uma mensagem: "oi"'],
    ["pinned unreadable", evento("MESSAGE_PINNED", { value: "{" }), "Ana Souza fixou uma mensagem"],
  ])("%s", (_caso, content, texto) => {
    expect(textoDoEvento(content, EU)).toBe(texto);
  });

  it.each([
    ["onlyAdminsPost:true", "Você deixou só os admins mandarem mensagens"],
    ["onlyAdminsPost:false", "Você liberou todos para mandar mensagens"],
    ["onlyAdminsEdit:true", "Você deixou só os admins editarem o grupo"],
    ["onlyAdminsEdit:TRUE", "Você liberou todos para editar o grupo"],
    ["forum:true", "Você ligou os tópicos do grupo"],
    ["forum:false", "Você desligou os tópicos do grupo"],
    ["permissions:true", "Você mudou o que os participantes podem fazer"],
    ["permissions:x", "Você mudou o que os participantes podem fazer"],
    ["slowModeSeconds:30", "Você ligou o modo lento: uma mensagem a cada 30 segundos"],
    ["slowModeSeconds:3600", "Você ligou o modo lento: uma mensagem a cada 1 hora"],
    ["slowModeSeconds:0", "Você desligou o modo lento"],
    ["slowModeSeconds:", "Você desligou o modo lento"],
    ["theme:dark:true", "Você mudou as configurações do grupo"],
    ["", "Você mudou as configurações do grupo"],
  ])("settings %j", (valor, texto) => {
    expect(textoDoEvento(evento("SETTINGS_CHANGED", { actorId: EU, value: valor }), EU)).toBe(texto);
  });

  const chamada = (valor: Record<string, unknown>, actorId = "u-ana") =>
    evento("CALL", { actorId, value: JSON.stringify(valor) });
  it.each([
    [chamada({ type: "AUDIO", reason: "COMPLETED", durationSeconds: 75 }), "Chamada de voz · 1:15"],
    [chamada({ type: "VIDEO", reason: "COMPLETED" }), "Chamada de vídeo"],
    [chamada({ type: "VIDEO", reason: "MISSED" }, EU), "Chamada de vídeo não atendida"],
    [chamada({ reason: "MISSED" }), "Chamada de voz perdida"],
    [chamada({ reason: "DECLINED" }, EU), "Chamada de voz recusada"],
    [chamada({ reason: "CANCELLED" }, EU), "Chamada de voz cancelada"],
    [chamada({ reason: "CANCELLED" }), "Chamada de voz perdida"],
    [chamada({ type: "VIDEO", reason: "FAILED" }), "Chamada de vídeo interrompida"],
    [chamada({ type: "VIDEO", reason: "BUSY" }), "Chamada de vídeo"],
    [evento("CALL", { value: "não é JSON" }), "Chamada de voz"],
  ])("call %s", (content, texto) => {
    expect(textoDoEvento(content, EU)).toBe(texto);
  });

  it("does not treat a missing actor as the user when nobody is signed in", () => {
    expect(textoDoEvento(JSON.stringify({ event: "MEMBER_LEFT", actorId: "" }))).toBe("Alguém saiu do grupo");
  });
});

describe("resumoDaMensagem", () => {
  const anexo = (durationMs?: number) => (durationMs === undefined ? {} : { durationMs });
  it.each([
    ["deleted by me", { type: "TEXT", senderId: EU, deletedAt: "2026-01-01T00:00:00Z" }, "Você apagou esta mensagem"],
    ["deleted by another", { type: "TEXT", senderId: "u-b", deletedAt: "2026-01-01" }, "Esta mensagem foi apagada"],
    ["unavailable", { type: "TEXT", content: "x", unavailable: true }, "Mensagem indisponível neste computador"],
    ["view-once video", { type: "VIDEO", viewOnce: true }, "🎥 Vídeo de visualização única"],
    ["view-once audio", { type: "AUDIO", viewOnce: true }, "🎤 Áudio de visualização única"],
    ["view-once image", { type: "IMAGE", viewOnce: true, content: "segredo" }, "📷 Foto de visualização única"],
    ["text", { type: "TEXT", content: "  *oi*\n\n  tudo   ||bem||?  " }, "oi tudo ▒▒▒▒▒?"],
    ["image with caption", { type: "IMAGE", content: " _praia_ ", attachments: [{}] }, "📷 praia"],
    ["images", { type: "IMAGE", content: "  ", attachments: [{}, {}, {}] }, "📷 3 fotos"],
    ["image", { type: "IMAGE", attachments: [{}] }, "📷 Foto"],
    ["gif", { type: "VIDEO", meta: { gif: true }, content: "x" }, "GIF"],
    ["video note", { type: "VIDEO", meta: { videoNote: true }, attachments: [anexo(5000)] }, "📹 Vídeo redondo (0:05)"],
    ["video note without duration", { type: "VIDEO", meta: { videoNote: true } }, "📹 Vídeo redondo"],
    ["video with caption", { type: "VIDEO", content: "olha", attachments: [anexo(5000)] }, "🎥 olha"],
    ["video with duration", { type: "VIDEO", attachments: [anexo(65_000)] }, "🎥 Vídeo (1:05)"],
    ["video", { type: "VIDEO", attachments: [] }, "🎥 Vídeo"],
    ["audio", { type: "AUDIO", attachments: [anexo(3_700_000)] }, "🎤 Áudio 1:01:40"],
    ["audio without duration", { type: "AUDIO" }, "🎤 Áudio 0:00"],
    [
      "document with caption",
      { type: "DOCUMENT", content: "contrato", attachments: [{ fileName: "a.pdf" }] },
      "📄 contrato",
    ],
    ["document", { type: "DOCUMENT", attachments: [{ fileName: "a.pdf" }] }, "📄 a.pdf"],
    ["bare document", { type: "DOCUMENT" }, "📄 Documento"],
    [
      "live location",
      { type: "LOCATION", live: { latitude: 1 }, content: '{"name":"Casa"}' },
      "📍 Localização em tempo real",
    ],
    ["location", { type: "LOCATION", content: '{"name":"Casa"}' }, "📍 Casa"],
    ["unreadable location", { type: "LOCATION", content: "{" }, "📍 Localização"],
    ["sticker", { type: "STICKER", sticker: { emoji: "😂" } }, "😂 Figurinha"],
    ["sticker without emoji", { type: "STICKER" }, "🙂 Figurinha"],
    ["contact", { type: "CONTACT", content: '{"name":"Bia"}' }, "👤 Bia"],
    ["contact unreadable", { type: "CONTACT", content: "" }, "👤 Contato"],
    ["poll", { type: "POLL", content: '{"question":"Pizza?"}' }, "📊 Pizza?"],
    ["poll unreadable", { type: "POLL", content: "[1]" }, "📊 Enquete"],
    [
      "voice call",
      { type: "SYSTEM", content: evento("CALL", { value: '{"reason":"COMPLETED","durationSeconds":75}' }) },
      "📞 Chamada de voz · 1:15",
    ],
    ["video call", { type: "SYSTEM", content: evento("CALL", { value: '{"type":"VIDEO"}' }) }, "🎥 Chamada de vídeo"],
    ["group event", { type: "SYSTEM", content: evento("MEMBER_LEFT") }, "Ana Souza saiu do grupo"],
    ["unknown type", { type: "HOLOGRAM", content: "x" }, ""],
  ])("%s", (_caso, mensagem, texto) => {
    expect(resumoDaMensagem(mensagem, EU)).toBe(texto);
  });

  it("counts nothing as the user's own without a user id", () => {
    expect(resumoDaMensagem({ type: "TEXT", deletedAt: "x" })).toBe("Esta mensagem foi apagada");
    expect(resumoDaMensagem({ type: "TEXT", senderId: "", deletedAt: "x" })).toBe("Esta mensagem foi apagada");
  });
});

describe("previaDaConversa", () => {
  const minha = { type: "TEXT", senderId: EU, content: "oi" };
  const dela = { type: "TEXT", senderId: "u-b", senderName: "  Beatriz Lima ", content: "olá" };
  it.each([
    ["no message", null, "GROUP", ""],
    ["mine in a direct", minha, "DIRECT", "oi"],
    ["mine in a group", minha, "GROUP", "Você: oi"],
    ["theirs in a direct", dela, "DIRECT", "olá"],
    ["theirs in a group", dela, "GROUP", "Beatriz: olá"],
    ["nameless sender in a group", { ...dela, senderName: "   " }, "GROUP", "Alguém: olá"],
    ["channel", dela, "CHANNEL", "olá"],
    ["system", { type: "SYSTEM", senderId: "u-b", content: evento("MEMBER_LEFT") }, "GROUP", "Ana Souza saiu do grupo"],
    ["deleted", { ...dela, deletedAt: "x" }, "GROUP", "Esta mensagem foi apagada"],
  ])("%s", (_caso, mensagem, tipo, texto) => {
    expect(previaDaConversa(mensagem, tipo, EU)).toBe(texto);
  });
});

describe("statusDeEntrega", () => {
  it.each([
    [{ id: 5, localStatus: "FAILED" }, 9, 9, "FAILED"],
    [{ id: null, localStatus: "SENDING" }, 9, 9, "SENDING"],
    [{ id: 5, localStatus: "PENDING" }, 9, 9, "PENDING"],
    [{ id: null }, 9, 9, "PENDING"],
    [{ id: 5 }, 9, 5, "READ"],
    [{ id: 5 }, 5, 4, "DELIVERED"],
    [{ id: 5 }, null, null, "SENT"],
    [{ id: 5 }, 4, undefined, "SENT"],
  ])("%j with delivered %j and read %j is %s", (mensagem, entregue, lida, status) => {
    expect(statusDeEntrega(mensagem, entregue, lida)).toBe(status);
  });
});
