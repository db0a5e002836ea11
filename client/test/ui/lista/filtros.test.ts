import { describe, expect, it } from "vitest";
import type { Conversa } from "../../../src/registros/conversa";
import { contarNaoLidas, type Filtro, linhasVisiveis, type Pasta } from "../../../src/ui/lista/filtros";

const c = (id: string, campos: Partial<Conversa> = {}): Conversa => ({ id, type: "DIRECT", title: id, ...campos });

const conversas: Conversa[] = [
  c("sp", { title: "São Paulo", type: "GROUP", isPinned: true }),
  c("bruno", { title: "Bruno", lastLocal: { conversationId: "c", content: "VAMOS PRA SÃO JOSÉ?" }, unreadCount: 2 }),
  c("familia", { title: "Família", type: "GROUP", isArchived: true, unreadCount: 1 }),
  c("loja", { title: "Padaria", peerId: "u_padaria", markedUnread: true }),
  c("velha", { title: "Conversa Velha", isArchived: true }),
  c("canal", { title: "Notícias", type: "CHANNEL", isMuted: true }),
];

const filtro = (campos: Partial<Filtro> = {}): Filtro => ({
  arquivadas: false,
  aba: "tudo",
  busca: "",
  pastas: [],
  empresas: new Set(),
  ...campos,
});

const ids = (f: Partial<Filtro>) => linhasVisiveis(conversas, filtro(f)).map((x) => x.id);

describe("the search", () => {
  it.each([
    ["sao", ["sp", "bruno"]],
    ["SÃO", ["sp", "bruno"]],
    ["  são  ", ["sp", "bruno"]],
    ["jose", ["bruno"]],
    ["JOSÉ", ["bruno"]],
    ["familia", []],
    ["noticias", ["canal"]],
    ["xyz", []],
  ])("%j folds accents and case on both sides and finds %j in the current view", (busca, esperado) => {
    expect(ids({ busca })).toEqual(esperado);
  });

  it("ignores the selected tab but stays inside the archived view", () => {
    expect(ids({ busca: "a", aba: "fixadas" })).toEqual(["sp", "bruno", "loja", "canal"]);
    expect(ids({ busca: "familia", arquivadas: true, aba: "fixadas" })).toEqual(["familia"]);
  });
});

describe("the tabs", () => {
  it.each([
    ["tudo", ["sp", "bruno", "loja", "canal"]],
    ["naoLidas", ["bruno", "loja"]],
    ["grupos", ["sp", "canal"]],
    ["fixadas", ["sp"]],
  ])("%s keeps the store's order: %j", (aba, esperado) => {
    expect(ids({ aba })).toEqual(esperado);
  });

  it("still apply in the archived view, which has no tab bar", () => {
    expect(ids({ aba: "naoLidas", arquivadas: true })).toEqual(["familia"]);
  });
});

describe("the server folders", () => {
  const trabalho: Pasta = { id: "t", name: "Trabalho", includeTypes: ["GROUP"], excludeArchived: true };
  const empresas: Pasta = { id: "e", name: "Empresas", includeTypes: ["BUSINESS"] };

  it.each<[string, Pasta, string[]]>([
    ["groups without archived ones", trabalho, ["sp"]],
    ["groups with archived ones", { ...trabalho, excludeArchived: false }, ["sp", "familia"]],
    [
      "an included id, minus an excluded one",
      { id: "x", name: "X", included: ["bruno", "velha"], excluded: ["velha"] },
      ["bruno"],
    ],
    [
      "unread only (the business account is no DIRECT here)",
      { id: "u", name: "U", includeTypes: ["DIRECT", "GROUP"], unreadOnly: true },
      ["bruno", "familia"],
    ],
    ["without muted", { id: "m", name: "M", includeTypes: ["CHANNEL"], excludeMuted: true }, []],
    ["business accounts", empresas, ["loja"]],
  ])("%s", (_nome, pasta, esperado) => {
    const f = { aba: `pasta:${pasta.id}`, pastas: [pasta], empresas: new Set(["u_padaria"]) };
    expect(ids(f)).toEqual(esperado);
  });

  it("is ignored when a search is typed or in the archived view", () => {
    const f = { aba: "pasta:t", pastas: [trabalho] };
    expect(ids({ ...f, busca: "bruno" })).toEqual(["bruno"]);
    expect(ids({ ...f, arquivadas: true })).toEqual(["familia", "velha"]);
  });

  it("that is no longer in the list shows everything of the view", () => {
    expect(ids({ aba: "pasta:sumiu" })).toEqual(["sp", "bruno", "loja", "canal"]);
  });
});

describe("the unread count of the badge", () => {
  it("counts unread conversations that are neither archived nor muted, not ones only marked unread", () => {
    expect(contarNaoLidas(conversas)).toBe(1);
    expect(contarNaoLidas([c("a", { unreadCount: 3 }), c("b", { unreadCount: 1, isMuted: true })])).toBe(1);
  });
});
