import { describe, expect, it } from "vitest";
import type { Mensagem, Registro } from "../../../src/registros";
import type { Conversa } from "../../../src/registros/conversa";
import { continua, itensDaColuna, novasDosOutros } from "../../../src/ui/conversa/itens";
import { fimDoModoLento, notaDeBloqueio, regrasDa } from "../../../src/ui/conversa/regras";
import { subtituloDa } from "../../../src/ui/conversa/subtitulo";

const grupo = (campos: Partial<Conversa> = {}): Conversa => ({ id: "g", type: "GROUP", ...campos });
const msg = (id: number | null, senderId: string, createdAt: string, campos: Registro = {}): Mensagem => ({
  conversationId: "c1",
  key: `k${id ?? createdAt}`,
  id,
  senderId,
  createdAt,
  type: "TEXT",
  ...campos,
});

describe("who may write", () => {
  it.each<[string, Conversa, string | null]>([
    ["a member who left", grupo({ leftAt: "2026-01-01T00:00:00Z" }), "Você não participa mais desta conversa."],
    ["a channel member", { id: "c", type: "CHANNEL", myRole: "MEMBER" }, "Só administradores publicam neste canal."],
    [
      "a member restricted until a time",
      grupo({
        myPermissions: { sendMessages: false },
        myRestriction: { restrictions: ["sendMessages"], untilAt: "2026-12-25T17:30:00Z" },
      }),
      "Os administradores tiraram seu direito de mandar mensagens até 25/12, 14:30.",
    ],
    [
      "a member restricted for good",
      grupo({ myPermissions: { sendMessages: false }, myRestriction: { restrictions: ["sendMessages"] } }),
      "Os administradores tiraram seu direito de mandar mensagens neste grupo.",
    ],
    [
      "a member where only admins post",
      grupo({ options: { onlyAdminsPost: true } }),
      "Só os administradores podem mandar mensagens aqui.",
    ],
    ["an admin where only admins post", grupo({ myRole: "ADMIN", options: { onlyAdminsPost: true } }), null],
    ["a channel admin", { id: "c", type: "CHANNEL", myRole: "OWNER" }, null],
    ["anyone in a direct conversation", { id: "d", type: "DIRECT" }, null],
  ])("%s", (_caso, conversa, nota) => {
    const regras = regrasDa(conversa);
    expect(regras.bloqueada).toBe(nota !== null);
    if (nota !== null) expect(notaDeBloqueio(conversa, regras)).toBe(nota);
  });

  it("counts down slow mode from the member's own latest message, and not for admins", () => {
    const c = grupo({ options: { slowModeSeconds: 30 } });
    const lista = [
      msg(1, "eu", "2026-03-01T12:00:00.000Z"),
      msg(2, "eu", "2026-03-01T12:00:50.000Z"),
      msg(3, "eu", "2026-03-01T12:05:00.000Z", { type: "SYSTEM" }),
      msg(4, "bia", "2026-03-01T12:06:00.000Z"),
    ];
    expect(fimDoModoLento(c, regrasDa(c), lista, "eu")).toBe(Date.parse("2026-03-01T12:01:20.000Z"));
    const admin = { ...c, myRole: "ADMIN" };
    expect(fimDoModoLento(admin, regrasDa(admin), lista, "eu")).toBeNull();
    expect(fimDoModoLento(c, regrasDa(c), [lista[3] as Mensagem], "eu")).toBeNull();
  });
});

describe("the column", () => {
  it.each<[string, string, boolean]>([
    ["4 minutes later continues the group", "2026-03-01T12:04:00", true],
    ["5 minutes later starts a new one", "2026-03-01T12:05:00", false],
  ])("a message by the same person %s", (_caso, depois, esperado) => {
    expect(continua(msg(1, "bia", "2026-03-01T12:00:00"), msg(2, "bia", depois))).toBe(esperado);
  });

  it("starts a new group and a new day across midnight", () => {
    const itens = itensDaColuna(
      [msg(1, "bia", "2026-03-01T23:58:00"), msg(2, "bia", "2026-03-02T00:01:00")],
      null,
      "eu",
    );
    expect(itens.map((i) => i.tipo)).toEqual(["dia", "mensagem", "dia", "mensagem"]);
    expect(itens.every((i) => i.tipo !== "mensagem" || i.inicio)).toBe(true);
  });

  it("names each day's block by its date, the same whichever of its messages are loaded, and never twice", () => {
    const dias = (lista: Mensagem[]) =>
      itensDaColuna(lista, null, "eu").flatMap((i) => (i.tipo === "dia" ? [i.dia.chave] : []));
    const um = msg(1, "bia", "2026-03-01T09:00:00");
    const dois = msg(2, "bia", "2026-03-01T10:00:00");
    const outro = msg(3, "bia", "2026-03-02T10:00:00");
    const [primeiro] = dias([um, dois, outro]);
    expect(dias([dois, outro])[0]).toBe(primeiro);
    // A sender's clock behind: the first day comes back after the second, as a block of its own.
    const atrasada = msg(4, "caio", "2026-03-01T23:00:00");
    const chaves = dias([um, dois, outro, atrasada]);
    expect(chaves).toHaveLength(3);
    expect(new Set(chaves).size).toBe(3);
    // Every row carries the day it is drawn under.
    const itens = itensDaColuna([um, outro, atrasada], 3, "eu");
    expect(itens.map((i) => (i.tipo === "mensagem" ? `${i.mensagem.id}@${i.dia.chave}` : i.tipo))).toEqual([
      "dia",
      `1@${chaves[0]}`,
      "dia",
      `3@${chaves[1]}`,
      "dia",
      "divisor",
      `4@${chaves[2]}`,
    ]);
  });

  it("puts the unread divider above the first message of others after the read position, once", () => {
    const lista = [
      msg(10, "bia", "2026-03-01T12:00:00"),
      msg(11, "bia", "2026-03-01T12:01:00"),
      msg(12, "eu", "2026-03-01T12:02:00"),
      msg(13, "bia", "2026-03-01T12:03:00"),
      msg(null, "eu", "2026-03-01T12:04:00"),
    ];
    const tipos = itensDaColuna(lista, 10, "eu").map((i) => (i.tipo === "mensagem" ? i.mensagem.id : i.tipo));
    expect(tipos).toEqual(["dia", 10, "divisor", 11, 12, 13, null]);
    expect(itensDaColuna(lista, null, "eu").some((i) => i.tipo === "divisor")).toBe(false);
    expect(novasDosOutros(lista, 10, "eu")).toBe(2);
  });
});

describe("the header's second line", () => {
  const agora = Date.parse("2026-03-01T12:00:00Z");
  const digitando = (nomes: string[]) =>
    Object.fromEntries(nomes.map((n) => [n, { nome: `${n} Silva`, ate: agora + 1000 }]));

  it.each<[string, Conversa, Parameters<typeof subtituloDa>[2], string]>([
    ["one person typing in a group", grupo(), digitando(["Bia"]), "Bia está digitando…"],
    ["two people typing in a group", grupo(), digitando(["Bia", "Caio"]), "Bia, Caio estão digitando…"],
    ["someone typing in a direct conversation", { id: "d", type: "DIRECT" }, digitando(["Bia"]), "digitando…"],
    [
      "the members, the user as Você",
      grupo({
        members: [
          { userId: "eu", user: { name: "Ana" } },
          { userId: "b", user: { name: "Bia Lima" } },
          { userId: "x", user: {} },
        ],
      }),
      undefined,
      "Você, Bia",
    ],
    ["the member count without members", grupo({ memberCount: 12 }), undefined, "12 participantes"],
  ])("%s", (_caso, conversa, quem, esperado) => {
    expect(subtituloDa(conversa, "eu", quem, undefined, agora).texto).toBe(esperado);
  });

  it("shows the peer online, else when it was last seen", () => {
    const d: Conversa = { id: "d", type: "DIRECT", peerId: "b" };
    expect(subtituloDa(d, "eu", undefined, { userId: "b", online: true }, agora)).toEqual({
      texto: "online",
      estilo: "online",
    });
    expect(subtituloDa(d, "eu", undefined, undefined, agora).texto).toBe("");
  });
});
