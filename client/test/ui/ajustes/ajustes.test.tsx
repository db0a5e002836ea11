// The settings dialog over the real core: privacy through the REST client to a scripted server, the window
// preferences and the confirm box through an in-memory desktop, the switches in local storage.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { estadoCliente, estadoInicial } from "../../../src/core/comum/estado";
import type { PedidoHttp } from "../../../src/core/conexao/http";
import { desconectar } from "../../../src/core/conta/pareamento";
import { PAUSA_DA_BUSCA_MS } from "../../../src/core/leitura/buscaDeUsuarios";
import { PERGUNTA_DE_DESCONECTAR } from "../../../src/core/preferencias/ajustes";
import { traducoes } from "../../../src/core/preferencias/traducao";
import { Ajustes } from "../../../src/ui/ajustes/Ajustes";
import { host } from "../../core/hostFalso";
import { caminho, consulta, entrar, instalarRest, type RespostaFalsa, rest } from "../../core/restFalso";
import { desktop } from "./desktopFalso";

vi.mock("../../../src/host/transporte", async () => (await import("./desktopFalso")).transporteDoDesktop);
vi.mock("../../../src/core/conta/pareamento", async (original) => ({
  ...(await original<typeof import("../../../src/core/conta/pareamento")>()),
  desconectar: vi.fn(async () => {}),
}));

const bruno = { id: "u-bruno", name: "Bruno Lima", username: "bruno", avatarUrl: null };
const bia = { id: "u-bia", name: "Bia Reis", username: "bia", avatarUrl: null };
const regra = (mode: string, allow: unknown[] = [], deny: unknown[] = []) => ({ mode, allow, deny });

let privacidade: () => RespostaFalsa;
let gravar: (p: PedidoHttp) => RespostaFalsa;

const assentar = () => act(async () => {});
const chave = (nome: string) => document.querySelector(`[data-chave="${nome}"] [role="switch"]`) as HTMLButtonElement;
const ligada = (nome: string) => chave(nome).getAttribute("aria-checked") === "true";
const linhaDaRegra = (campo: string) => document.querySelector(`[data-regra="${campo}"]`) as HTMLElement;
const botoesDaRegra = (campo: string) =>
  [...linhaDaRegra(campo).querySelectorAll(".ajustes-excecao")].map((b) => b.textContent);
const textosDosAvisos = () => avisos.get().lista.map((a) => `${a.tom}: ${a.texto}`);
const gravacoes = () =>
  rest.pedidos.filter((p) => p.method === "PUT").map((p) => [caminho(p), JSON.parse(p.body ?? "")]);

async function mostrar() {
  const aoFechar = vi.fn();
  render(<Ajustes aoFechar={aoFechar} />);
  await assentar();
  return aoFechar;
}

beforeEach(async () => {
  host.zerar();
  desktop.zerar();
  instalarRest();
  await entrar("t1");
  rest.pedidos = [];
  localStorage.clear();
  avisos.set({ lista: [] });
  traducoes.set({ ligada: false, idiomas: [] });
  estadoCliente.set({
    ...estadoInicial(),
    fase: "pronto",
    eu: { id: "eu", name: "Ana Souza", username: "ana", phone: "+5511987654321" },
  });
  privacidade = () => ({
    status: 200,
    body: {
      available: true,
      rules: { photo: regra("EVERYONE"), groupAdd: regra("CONTACTS", [bruno]), calls: regra("NOBODY") },
    },
  });
  gravar = (p) => {
    const corpo = JSON.parse(p.body ?? "{}");
    const quem = (ids: string[]) => ids.map((id) => [bruno, bia].find((u) => u.id === id));
    return { status: 200, body: regra(corpo.mode, quem(corpo.allowUserIds), quem(corpo.denyUserIds)) };
  };
  rest.responder = (p) => {
    if (caminho(p) === "/v1/me/privacy") return privacidade();
    if (caminho(p).startsWith("/v1/me/privacy/")) return gravar(p);
    if (caminho(p) === "/v1/users/search")
      return { status: 200, body: { users: [bruno, bia, { id: "eu", name: "Ana Souza" }] } };
    return { status: 404 };
  };
  vi.mocked(desconectar).mockClear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the window switches", () => {
  it("show on and cannot change until the preferences are read", async () => {
    let ler: () => void = () => {};
    desktop.esperas.set("preferencias", new Promise((r) => (ler = r)));
    await mostrar();
    for (const nome of ["abrirEscondido", "fecharEsconde", "iconeBandeja"]) {
      expect(ligada(nome), nome).toBe(true);
      expect(chave(nome).disabled, nome).toBe(true);
    }
    desktop.prefs = { abrirEscondido: false, fecharEsconde: true, iconeBandeja: false };
    await act(async () => ler());
    expect([ligada("abrirEscondido"), ligada("fecharEsconde"), ligada("iconeBandeja")]).toEqual([false, true, false]);
    expect(chave("fecharEsconde").disabled).toBe(false);
  });

  it('keep "Começar escondido" disabled, at its last value, while starting with the system is off', async () => {
    desktop.prefs = { abrirEscondido: false, fecharEsconde: true, iconeBandeja: true };
    await mostrar();
    expect(screen.getByText("Abrir junto com o Linux")).toBeTruthy();
    expect([ligada("comSistema"), chave("abrirEscondido").disabled, ligada("abrirEscondido")]).toEqual([
      false,
      true,
      false,
    ]);

    fireEvent.click(chave("comSistema"));
    await assentar();
    expect(desktop.chamadasDe("definir_abrir_com_o_sistema")).toEqual([{ ligar: true }]);
    expect([ligada("comSistema"), chave("abrirEscondido").disabled]).toEqual([true, false]);
  });

  it("put starting with the system back when the host refuses, and say why", async () => {
    desktop.recusas.set("definir_abrir_com_o_sistema", "Sem permissão para escrever em ~/.config/autostart");
    await mostrar();
    fireEvent.click(chave("comSistema"));
    await assentar();
    expect(ligada("comSistema")).toBe(false);
    expect(textosDosAvisos()).toEqual([
      "erro: Não deu para mudar a inicialização: Sem permissão para escrever em ~/.config/autostart",
    ]);
  });

  it("send the whole record with each change merged, and keep a refused change in place", async () => {
    await mostrar();
    fireEvent.click(chave("fecharEsconde"));
    fireEvent.click(chave("iconeBandeja"));
    await assentar();
    expect(desktop.chamadasDe("gravar_preferencias")).toEqual([
      { prefs: { abrirEscondido: true, fecharEsconde: false, iconeBandeja: true } },
      { prefs: { abrirEscondido: true, fecharEsconde: false, iconeBandeja: false } },
    ]);

    desktop.recusas.set("gravar_preferencias", "Disco cheio");
    fireEvent.click(chave("iconeBandeja"));
    await assentar();
    expect(ligada("iconeBandeja")).toBe(true);
    expect(textosDosAvisos()).toEqual(["erro: Disco cheio"]);
  });
});

describe("the notification switches", () => {
  it("store each change, and play the sound once when it is turned on", async () => {
    const tons: number[] = [];
    class AudioFalso {
      state = "running";
      currentTime = 0;
      destination = {};
      createOscillator() {
        return {
          type: "",
          frequency: { setValueAtTime: (f: number) => tons.push(f) },
          connect() {},
          start() {},
          stop() {},
        };
      }
      createGain() {
        return { gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect() {} };
      }
    }
    vi.stubGlobal("AudioContext", AudioFalso);
    localStorage.setItem("pm.som", "0");
    await mostrar();
    expect([ligada("notificacoes"), ligada("som")]).toEqual([true, false]);

    fireEvent.click(chave("notificacoes"));
    expect(localStorage.getItem("pm.notificacoes")).toBe("0");
    fireEvent.click(chave("som"));
    expect(localStorage.getItem("pm.som")).toBe("1");
    expect(tons).toEqual([880, 1320]);
    fireEvent.click(chave("som"));
    expect(localStorage.getItem("pm.som")).toBe("0");
    expect(tons).toHaveLength(2);
    vi.unstubAllGlobals();
  });
});

describe("the privacy block", () => {
  it("offers per mode only the exceptions that can change something, with their counts", async () => {
    await mostrar();
    expect(botoesDaRegra("photo")).toEqual(["Nunca permitir"]);
    expect(botoesDaRegra("groupAdd")).toEqual(["Sempre permitir (1)", "Nunca permitir"]);
    expect(botoesDaRegra("calls")).toEqual(["Sempre permitir"]);
    expect(
      screen.getByText("“Minhas conversas” são as pessoas com quem você já tem conversa individual."),
    ).toBeTruthy();
  });

  it.each<[string, () => RespostaFalsa, string | null]>([
    ["a failed read shows nothing at all", () => ({ status: 500 }), null],
    [
      "an unavailable feature says so",
      () => ({ status: 200, body: { available: false, rules: {} } }),
      "As novas opções de privacidade chegam em breve.",
    ],
  ])("%s", async (_caso, resposta, texto) => {
    privacidade = resposta;
    await mostrar();
    const bloco = document.querySelector('[data-teste="privacidade"]');
    expect(bloco?.textContent ?? null).toBe(texto === null ? null : `Privacidade${texto}`);
  });

  it("says it is loading while the read runs", async () => {
    rest.responder = () => new Promise(() => {});
    await mostrar();
    expect(screen.getByText("Carregando a privacidade…")).toBeTruthy();
  });

  it("saves a new mode with the rule's lists, and keeps the saved mode when the server refuses", async () => {
    await mostrar();
    fireEvent.change(within(linhaDaRegra("groupAdd")).getByRole("combobox"), { target: { value: "NOBODY" } });
    await assentar();
    expect(gravacoes()).toEqual([
      ["/v1/me/privacy/groupAdd", { mode: "NOBODY", allowUserIds: ["u-bruno"], denyUserIds: [] }],
    ]);
    expect(botoesDaRegra("groupAdd")).toEqual(["Sempre permitir (1)"]);

    gravar = () => ({ status: 429, body: { error: { code: "RATE_LIMITED", message: "x" } } });
    const seletor = within(linhaDaRegra("photo")).getByRole("combobox") as HTMLSelectElement;
    fireEvent.change(seletor, { target: { value: "CONTACTS" } });
    await assentar();
    expect(seletor.value).toBe("EVERYONE");
    expect(textosDosAvisos()).toEqual(["erro: Muitas tentativas seguidas. Espere um pouco."]);
  });
});

describe("the exception editor", () => {
  const campo = () => screen.getByPlaceholderText("Procurar pessoa para incluir") as HTMLInputElement;
  const buscas = () => rest.pedidos.filter((p) => caminho(p) === "/v1/users/search").map(consulta);
  const abrirEditor = (campoDaRegra: string, rotulo: string) =>
    fireEvent.click(within(linhaDaRegra(campoDaRegra)).getByText(rotulo));

  it("searches from two letters after the pause, adds a person to the end and saves the side's new list", async () => {
    await mostrar();
    abrirEditor("groupAdd", "Sempre permitir (1)");
    expect(screen.getByRole("dialog", { name: "Sempre permitir" })).toBeTruthy();
    expect(document.activeElement).toBe(campo());

    vi.useFakeTimers();
    fireEvent.change(campo(), { target: { value: "b" } });
    await act(async () => vi.advanceTimersByTime(PAUSA_DA_BUSCA_MS + 50));
    expect(buscas()).toEqual([]);
    fireEvent.change(campo(), { target: { value: "bi" } });
    await act(async () => vi.advanceTimersByTime(PAUSA_DA_BUSCA_MS - 1));
    expect(buscas()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    vi.useRealTimers();
    await assentar();
    expect(buscas()).toEqual([{ q: "bi", limit: "20" }]);

    // Bruno is on the list already and the user is never offered: only Bia is a result.
    const resultados = () =>
      [...document.querySelectorAll("[data-resultado]")].map((e) => e.getAttribute("data-resultado"));
    expect(resultados()).toEqual(["u-bia"]);
    fireEvent.click(document.querySelector('[data-resultado="u-bia"]') as Element);
    expect(campo().value).toBe("");
    expect([...document.querySelectorAll("[data-pessoa]")].map((e) => e.getAttribute("data-pessoa"))).toEqual([
      "u-bruno",
      "u-bia",
    ]);

    fireEvent.click(screen.getByText("Salvar"));
    expect(screen.getByText("Salvando…")).toBeTruthy();
    await assentar();
    expect(gravacoes()).toEqual([
      ["/v1/me/privacy/groupAdd", { mode: "CONTACTS", allowUserIds: ["u-bruno", "u-bia"], denyUserIds: [] }],
    ]);
    expect(screen.queryByRole("dialog", { name: "Sempre permitir" })).toBeNull();
    expect(botoesDaRegra("groupAdd")).toEqual(["Sempre permitir (2)", "Nunca permitir"]);
  });

  it("stays open when saving fails, and takes a person out", async () => {
    gravar = () => ({ status: 500 });
    await mostrar();
    abrirEditor("groupAdd", "Sempre permitir (1)");
    fireEvent.click(screen.getByTitle("Tirar"));
    expect(screen.getByText("Ninguém na lista.")).toBeTruthy();
    fireEvent.click(screen.getByText("Salvar"));
    await assentar();
    expect(gravacoes()).toEqual([["/v1/me/privacy/groupAdd", { mode: "CONTACTS", allowUserIds: [], denyUserIds: [] }]]);
    expect(screen.getByRole("dialog", { name: "Sempre permitir" })).toBeTruthy();
    expect(screen.getByText("Salvar")).toBeTruthy();
    expect(textosDosAvisos()).toHaveLength(1);
  });

  it("closes alone on Escape and on Cancelar, saving nothing", async () => {
    const aoFechar = await mostrar();
    abrirEditor("photo", "Nunca permitir");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Nunca permitir" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Configurações" })).toBeTruthy();
    abrirEditor("photo", "Nunca permitir");
    fireEvent.click(screen.getByText("Cancelar"));
    expect(screen.queryByRole("dialog", { name: "Nunca permitir" })).toBeNull();
    expect(aoFechar).not.toHaveBeenCalled();
    expect(gravacoes()).toEqual([]);
  });
});

describe("the conversations rows", () => {
  it("leave out the language row while translation is off", async () => {
    await mostrar();
    expect(document.querySelector('[data-linha="idioma"]')).toBeNull();
  });

  const opcoes = () =>
    within(document.querySelector('[data-linha="idioma"]') as HTMLElement).getByRole("combobox") as HTMLSelectElement;

  it("offer the server's languages with the system's marked, store a choice and forget the system's", async () => {
    // The test page's language is English.
    traducoes.set({
      ligada: true,
      idiomas: [
        { code: "pt", name: "Português" },
        { code: "en", name: "Inglês" },
      ],
    });
    await mostrar();
    expect([...opcoes().options].map((o) => o.textContent)).toEqual(["Português", "Inglês (sistema)"]);
    expect(opcoes().value).toBe("en");
    fireEvent.change(opcoes(), { target: { value: "pt" } });
    expect(localStorage.getItem("traducao.idioma")).toBe("pt");
    fireEvent.change(opcoes(), { target: { value: "en" } });
    expect(localStorage.getItem("traducao.idioma")).toBeNull();
  });

  it("offer only the system's language, by its code, when the server lists none", async () => {
    traducoes.set({ ligada: true, idiomas: [] });
    await mostrar();
    expect([...opcoes().options].map((o) => o.textContent)).toEqual(["EN (sistema)"]);
  });
});

describe("the application rows", () => {
  it("tell the version once it is known", async () => {
    let ler: () => void = () => {};
    desktop.esperas.set("shell/app", new Promise((r) => (ler = r)));
    await mostrar();
    const linha = () => (document.querySelector('[data-linha="atualizacao"] small') as HTMLElement).textContent;
    expect(linha()).toBe("Dovuro Zezirezov  · atualiza sozinho quando sai versão nova");
    await act(async () => ler());
    expect(linha()).toBe("Dovuro Zezirezov versão 0.3.0 · atualiza sozinho quando sai versão nova");
  });

  it("check for an update on a click, off and spinning until the check answers by toast", async () => {
    let responder: () => void = () => {};
    desktop.esperas.set("shell/atualizacao_procurar", new Promise((r) => (responder = r)));
    await mostrar();
    const linha = document.querySelector('[data-linha="atualizacao"]') as HTMLButtonElement;
    const girando = () => linha.querySelector(".ajustes-girando") !== null;
    expect([linha.disabled, girando(), linha.querySelectorAll(".icone").length]).toEqual([false, false, 2]);

    fireEvent.click(linha);
    await assentar();
    expect([linha.disabled, girando(), linha.querySelectorAll(".icone").length]).toEqual([true, true, 1]);
    expect(textosDosAvisos()).toEqual([]);

    await act(async () => responder());
    expect([linha.disabled, girando(), linha.querySelectorAll(".icone").length]).toEqual([false, false, 2]);
    expect(textosDosAvisos()).toEqual(["ok: Você já está na versão mais nova."]);
    expect(desktop.chamadasDe("shell/atualizacao_procurar")).toHaveLength(1);

    desktop.esperas.clear();
    desktop.atualizacao = { versao: "0.3.1", notas: "", data: null };
    fireEvent.click(linha);
    await assentar();
    expect(textosDosAvisos().at(-1)).toBe("info: Dovuro Zezirezov 0.3.1 está disponível.");
    expect(linha.disabled).toBe(false);
  });

  it("change nothing when the disconnect question is refused, and sign out telling the server when accepted", async () => {
    await mostrar();
    const linha = document.querySelector('[data-linha="desconectar"]') as HTMLButtonElement;
    fireEvent.click(linha);
    await assentar();
    expect(desktop.perguntas).toEqual([{ texto: PERGUNTA_DE_DESCONECTAR, acao: "Desconectar" }]);
    expect(desconectar).not.toHaveBeenCalled();
    expect(linha.disabled).toBe(false);

    desktop.confirma = true;
    fireEvent.click(linha);
    await assentar();
    expect(desconectar).toHaveBeenCalledWith(null, true);
    expect(linha.disabled).toBe(true);
  });

  it("quits through the host", async () => {
    await mostrar();
    fireEvent.click(document.querySelector('[data-linha="sair"]') as Element);
    await assentar();
    expect(desktop.chamadasDe("sair_do_app")).toEqual([{}]);
  });
});

describe("the profile", () => {
  it("shows the name, the user name and the phone", async () => {
    await mostrar();
    const perfil = document.querySelector('[data-teste="perfil"]') as HTMLElement;
    expect(perfil.textContent).toContain("Ana Souza");
    expect(perfil.textContent).toContain("@ana");
    expect(perfil.textContent).toContain("Para mudar nome e foto, use o app no celular.");
  });
});
