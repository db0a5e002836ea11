import { describe, expect, it } from "vitest";
import { comoConversa, comoMensagem } from "../../src/registros";

const boa = {
  id: 5,
  publicId: "m5",
  conversationId: "c1",
  senderId: "ana",
  type: "TEXT",
  content: "oi",
  createdAt: "2026-01-01T00:00:05Z",
  attachments: [],
  reactions: [],
};

describe("typing a message record", () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ["a record as the server sends it", {}, true],
    [
      "named fields null or absent",
      { publicId: null, editedAt: null, deletedAt: null, attachments: null, id: null },
      true,
    ],
    ["fields it does not name, of any kind", { meta: 7, poll: "x", content: { texto: 1 } }, true],
    ["an id that is a text", { id: "5" }, false],
    ["an id that is no whole number", { id: 5.5 }, false],
    ["a conversation that is a number", { conversationId: 1 }, false],
    ["a creation time that is a number", { createdAt: 17 }, false],
    ["a sender name that is an object", { senderName: { nome: "Ana" } }, false],
    ["attachments that are a text", { attachments: "nenhum" }, false],
    ["reactions that are an object", { reactions: { "👍": 1 } }, false],
    ["a hidden mark that is a text", { hidden: "sim" }, false],
  ])("%s", (_caso, campos, aceita) => {
    expect(comoMensagem({ ...boa, ...campos }) !== null).toBe(aceita);
  });

  it("leaves out attachments that are not objects", () => {
    expect(comoMensagem({ ...boa, attachments: [1, { id: "a" }, null] })?.attachments).toEqual([{ id: "a" }]);
  });
});

describe("typing a conversation record", () => {
  const conversa = { id: "c1", type: "GROUP", title: "Turma", unreadCount: 2, members: [], lastMessage: null };

  it.each<[string, Record<string, unknown>, boolean]>([
    ["a record as the server sends it", {}, true],
    ["fields it does not name, of any kind", { settings: 3, avatarUrl: null }, true],
    ["an id that is a number", { id: 1 }, false],
    ["a title that is a number", { title: 5 }, false],
    ["an unread count that is a text", { unreadCount: "2" }, false],
    ["a pinned mark that is a number", { isPinned: 1 }, false],
    ["members that are an object", { members: {} }, false],
    ["a latest message that is a text", { lastMessage: "oi" }, false],
  ])("%s", (_caso, campos, aceita) => {
    expect(comoConversa({ ...conversa, ...campos }) !== null).toBe(aceita);
  });
});
