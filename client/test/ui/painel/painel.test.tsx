// The info panel over the real core: reads and writes go through the REST client to a scripted server and into the
// in-memory host store.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial } from "../../../src/core/comum/estado";
import type { PedidoHttp } from "../../../src/core/conexao/http";
import type { Conversa } from "../../../src/registros";
import { linhaDoEndereco } from "../../../src/ui/painel/Empresa";
import { membrosEmOrdem } from "../../../src/ui/painel/membros";
import { Painel } from "../../../src/ui/painel/Painel";
import { host } from "../../core/hostFalso";
import { caminho, entrar, instalarRest, rest } from "../../core/restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../../core/hostFalso")).transporteFalso);

const membro = (userId: string, role: string, name?: string, username?: string) => ({
  userId,
  role,
  user: name === undefined ? null : { name, username },
});

const grupo: Conversa = {
  id: "g1",
  type: "GROUP",
  title: "Família",
  description: "Almoço aos domingos\nTragam sobremesa",
  memberCount: 1,
  createdAt: "2026-03-05T15:00:00.000Z",
  members: [membro("eu", "MEMBER", "Ana Souza", "ana")],
};

const direta: Conversa = { id: "d1", type: "DIRECT", title: "Padaria Pão Quente", peerId: "u-padaria" };

const perfilDaPadaria = {
  id: "u-padaria",
  name: "Padaria Pão Quente",
  username: "padaria",
  bio: "Fornada às 6h",
  businessVerified: true,
  business: {
    category: "Padaria",
    description: "Pães artesanais",
    hours: "6h às 20h",
    address: "Rua das Flores, 10",
    city: "São Paulo",
    state: "SP",
    phone: "+551133334444",
    website: "https://padaria.example",
  },
};

const assentar = () => act(async () => {});
const talvezPorTeste = (teste: string) => document.querySelector<HTMLElement>(`[data-teste="${teste}"]`);
const porTeste = (teste: string) => {
  const achado = talvezPorTeste(teste);
  if (achado === null) throw new Error(`sem [data-teste="${teste}"]`);
  return achado;
};
const painel = () => porTeste("painel");
const chaves = () => within(porTeste("painel-chaves")).getAllByRole("button") as HTMLButtonElement[];
const avisosVistos = () => avisos.get().lista.map((a) => [a.tom, a.texto]);
const corpo = (p: PedidoHttp) => (p.body ? JSON.parse(p.body) : null);

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  avisos.set({ lista: [] });
  estadoCliente.set({ ...estadoInicial(), fase: "pronto", eu: { id: "eu", name: "Ana Souza" } });
});
afterEach(cleanup);

describe("members' order", () => {
  it("puts owners first, then admins, then everyone else, each by name; a missing name sorts as empty", () => {
    const ordem = membrosEmOrdem([
      membro("z", "MEMBER", "Zeca"),
      membro("b", "ADMIN", "Bia"),
      membro("sem", "MEMBER"),
      membro("a", "MEMBER", "Álvaro"),
      membro("d", "OWNER", "Davi"),
      membro("c", "ADMIN", "Carla"),
      { role: "OWNER" },
      "lixo",
    ]).map((m) => m.userId);
    expect(ordem).toEqual(["d", "b", "c", "sem", "a", "z"]);
  });

  it("shows the user as Você, usernames and the role badges", async () => {
    const comTodos = {
      ...grupo,
      memberCount: 3,
      members: [
        membro("u2", "ADMIN", "Bruno Lima", "bruno"),
        membro("u3", "MEMBER", "Carla"),
        membro("eu", "OWNER", "Ana Souza", "ana"),
      ],
    };
    render(<Painel conversa={comTodos} aoFechar={() => {}} />);
    await assentar();
    const lista = porTeste("painel-membros");
    expect(lista.querySelector(".painel-rotulo")?.textContent).toBe("3 participantes");
    const linhas = [...lista.querySelectorAll("[data-membro]")].map((l) =>
      [".painel-membro-nomes strong", ".painel-membro-nomes small", ".painel-papel"].map(
        (s) => l.querySelector(s)?.textContent ?? null,
      ),
    );
    expect(linhas).toEqual([
      ["Você", "@ana", "dono"],
      ["Bruno Lima", "@bruno", "admin"],
      ["Carla", null, null],
    ]);
  });
});

describe("a group", () => {
  it("reads fresh from the server, with the count in the singular and the list label in the plural", async () => {
    rest.responder = (p) => (caminho(p) === "/v1/conversations/g1" ? { status: 200, body: grupo } : { status: 404 });
    render(<Painel conversa={grupo} aoFechar={() => {}} />);
    await assentar();
    expect(rest.pedidos.map(caminho)).toEqual(["/v1/conversations/g1"]);
    expect(host.conversas.get("g1")).toMatchObject({ id: "g1", title: "Família" });
    expect(within(painel()).getByRole("heading", { level: 2 }).textContent).toBe("Dados do grupo");
    expect(screen.getByText("Grupo · 1 participante")).toBeTruthy();
    expect(porTeste("painel-membros").querySelector(".painel-rotulo")?.textContent).toBe("1 participantes");
    const descricao = porTeste("painel-descricao");
    expect(descricao.textContent).toBe("DescriçãoAlmoço aos domingos\nTragam sobremesa");
    expect(porTeste("painel-rodape").textContent).toBe("Criado em 05/03/2026");
  });

  it("keeps the stored copy when the read fails", async () => {
    rest.responder = () => ({ status: 500 });
    render(<Painel conversa={{ ...grupo, memberCount: 4 }} aoFechar={() => {}} />);
    await assentar();
    expect(screen.getByText("Grupo · 4 participantes")).toBeTruthy();
  });
});

describe("a contact", () => {
  it("shows a business's profile: verified badge, user name, note and every detail", async () => {
    rest.responder = (p) =>
      caminho(p) === "/v1/users/u-padaria" ? { status: 200, body: perfilDaPadaria } : { status: 404 };
    render(<Painel conversa={direta} aoFechar={() => {}} />);
    await assentar();
    expect(within(painel()).getByRole("heading", { level: 2 }).textContent).toBe("Dados do contato");
    expect(porTeste("verificada").getAttribute("title")).toBe("Empresa verificada");
    expect(screen.getByText("@padaria")).toBeTruthy();
    expect(porTeste("painel-descricao").textContent).toBe("RecadoFornada às 6h");
    expect([...porTeste("painel-empresa").querySelectorAll("p")].map((p) => p.textContent)).toEqual([
      "Padaria",
      "Pães artesanais",
      "🕑 6h às 20h",
      "📍 Rua das Flores, 10 · São Paulo/SP",
      "📞 +55 (11) 3333-4444",
      "🌐 https://padaria.example",
    ]);
    expect(porTeste("painel-rodape").textContent).toBe("As mensagens ficam guardadas nos seus aparelhos.");
  });

  it.each([
    [{ address: "Rua A" }, "Rua A"],
    [{ address: "Rua A", city: "Recife" }, "Rua A · Recife"],
    [{ address: "Rua A", state: "PE" }, "Rua A/PE"],
    [{ address: "Rua A", city: "Recife", state: "PE" }, "Rua A · Recife/PE"],
  ])("writes the address line of %o as %s", (empresa, linha) => {
    expect(linhaDoEndereco(empresa)).toBe(linha);
  });

  it("shows presence from the live state first, else from the profile", async () => {
    rest.responder = () => ({ status: 200, body: { ...perfilDaPadaria, lastSeenAt: "2020-01-02T12:00:00.000Z" } });
    render(<Painel conversa={direta} aoFechar={() => {}} />);
    await assentar();
    expect(screen.getByText("visto por último em 02/01/2020")).toBeTruthy();
    act(() => estadoCliente.set({ presenca: { "u-padaria": { userId: "u-padaria", online: true } } }));
    expect(screen.getByText("online agora")).toBeTruthy();
  });

  it("drops a profile answered for the conversation shown before", async () => {
    let responderAntigo: (() => void) | undefined;
    rest.responder = (p) =>
      caminho(p) === "/v1/users/u-padaria"
        ? new Promise((r) => {
            responderAntigo = () => r({ status: 200, body: perfilDaPadaria });
          })
        : { status: 200, body: { id: "u-bruno", username: "bruno" } };
    const { rerender } = render(<Painel conversa={direta} aoFechar={() => {}} />);
    await assentar();
    rerender(<Painel conversa={{ id: "d2", type: "DIRECT", title: "Bruno", peerId: "u-bruno" }} aoFechar={() => {}} />);
    await assentar();
    responderAntigo?.();
    await assentar();
    expect(screen.getByText("@bruno")).toBeTruthy();
    expect(talvezPorTeste("painel-empresa")).toBeNull();
    expect(talvezPorTeste("verificada")).toBeNull();
  });
});

describe("the switches", () => {
  it.each([
    [{}, ["Silenciar notificações", "Fixar no topo", "Arquivar conversa"]],
    [{ isMuted: true, isPinned: true, isArchived: true }, ["Ligar notificações", "Desafixar", "Desarquivar"]],
  ])("read by the conversation's state %o", async (estado, rotulos) => {
    rest.responder = () => ({ status: 404 });
    render(<Painel conversa={{ ...direta, ...estado }} aoFechar={() => {}} />);
    await assentar();
    expect(chaves().map((b) => b.textContent)).toEqual(rotulos);
  });

  it.each([
    [0, {}, { isMuted: true }, "Conversa silenciada"],
    [0, { isMuted: true }, { isMuted: false }, "Notificações ligadas"],
    [1, {}, { isPinned: true }, "Conversa fixada no topo"],
    [1, { isPinned: true }, { isPinned: false }, "Conversa desafixada"],
    [2, {}, { isArchived: true }, "Conversa arquivada"],
    [2, { isArchived: true }, { isArchived: false }, "Conversa desarquivada"],
  ])("switch %i from %o sends %o, stores the answer and says %s", async (posicao, estado, enviado, aviso) => {
    let terminar: (() => void) | undefined;
    rest.responder = (p) => {
      if (!caminho(p).endsWith("/settings")) return { status: 404 };
      return new Promise((r) => {
        terminar = () => r({ status: 200, body: { ...direta, ...estado, ...corpo(p) } });
      });
    };
    render(<Painel conversa={{ ...direta, ...estado }} aoFechar={() => {}} />);
    await assentar();
    fireEvent.click(chaves()[posicao] as HTMLButtonElement);
    await assentar();
    expect(chaves().every((b) => b.disabled)).toBe(true);
    const ajuste = rest.pedidos.find((p) => caminho(p) === "/v1/conversations/d1/settings");
    expect([ajuste?.method, corpo(ajuste as PedidoHttp)]).toEqual(["PATCH", enviado]);
    terminar?.();
    await assentar();
    expect(host.conversas.get("d1")).toMatchObject(enviado);
    expect(avisosVistos()).toEqual([["ok", aviso]]);
    expect(chaves().some((b) => b.disabled)).toBe(false);
  });

  it("a refused write shows the error and no success, and frees the switches", async () => {
    rest.responder = (p) =>
      caminho(p).endsWith("/settings")
        ? { status: 403, body: { error: { code: "NOT_A_MEMBER", message: "", details: {} } } }
        : { status: 404 };
    render(<Painel conversa={direta} aoFechar={() => {}} />);
    await assentar();
    fireEvent.click(chaves()[2] as HTMLButtonElement);
    await assentar();
    expect(avisosVistos()).toEqual([["erro", "Você não participa mais desta conversa."]]);
    expect(host.conversas.has("d1")).toBe(false);
    expect(chaves().some((b) => b.disabled)).toBe(false);
  });
});

it("the close button closes", async () => {
  const aoFechar = vi.fn();
  render(<Painel conversa={direta} aoFechar={aoFechar} />);
  await assentar();
  fireEvent.click(within(painel()).getByTitle("Fechar"));
  expect(aoFechar).toHaveBeenCalledOnce();
});
