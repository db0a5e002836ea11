// New messages reaching the user outside the window: desktop notifications while it is in the background, the sound
// while it is in front, the two switches, the permission asked once, and none of it ever failing the ingest.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { HostFalso } from "../hostFalso";
import { AudioFalso, instalarAvisosFalsos, NotificacaoFalsa, sonsTocados } from "./avisosDoSistema";

// The fake host travels with the mocked transport: the mock outlives the module resets below, the fake's module does
// not.
vi.mock("../../../src/host/transporte", async () => {
  const { host, transporteFalso } = await import("../hostFalso");
  return { ...transporteFalso, host };
});

type Registro = Record<string, unknown>;

// Each test gets fresh modules: the permission and the audio context are kept for a page's life.
async function carregar() {
  vi.resetModules();
  const { host } = (await import("../../../src/host/transporte")) as unknown as { host: HostFalso };
  const { estadoCliente } = await import("../../../src/core/comum/estado");
  const { esquecerConta } = await import("../../../src/core/comum/memoriaDaConta");
  const notificacoes = await import("../../../src/core/alertas/notificacoes");
  const { receberMensagens } = await import("../../../src/core/leitura/sincronizacao");
  host.zerar();
  host.conversas.set("familia", { id: "familia", type: "GROUP", title: "Família" });
  host.conversas.set("bruno", { id: "bruno", type: "DIRECT", title: "Bruno (contato)" });
  host.conversas.set("sem-nome", { id: "sem-nome", type: "DIRECT", title: "Contato salvo" });
  host.conversas.set("vazia", { id: "vazia", type: "GROUP", title: "" });
  estadoCliente.set({ eu: { id: "eu" }, aberta: null, focada: false });
  return { host, estadoCliente, esquecerConta, receberMensagens, ...notificacoes };
}

let m: Awaited<ReturnType<typeof carregar>>;
let proximoId = 1;

function mensagem(conversationId: string, extra: Registro = {}) {
  const id = proximoId++;
  return { id, publicId: `m${id}`, conversationId, senderId: "carla", type: "TEXT", content: `oi ${id}`, ...extra };
}

const carla = (conversa: string, extra: Registro = {}) =>
  mensagem(conversa, { senderName: "Carla Souza Lima", ...extra });
const notificacoes = () => NotificacaoFalsa.mostradas.map((n) => [n.title, n.options.body]);

beforeEach(async () => {
  localStorage.clear();
  instalarAvisosFalsos();
  proximoId = 1;
  m = await carregar();
});

describe("notificações com a janela em segundo plano", () => {
  it.each([
    [
      "a group is titled by its title and the body names the sender",
      () => [carla("familia")],
      [["Família", "Carla: oi 1"]],
    ],
    [
      "three messages of one group become one notification with the others counted",
      () => [carla("familia"), mensagem("familia", { senderName: "Bruno Alves" }), carla("familia")],
      [["Família", "Carla: oi 3  (+2)"]],
    ],
    ["a direct message is titled by the sender", () => [carla("bruno")], [["Carla Souza Lima", "oi 1"]]],
    [
      "a direct message without a sender name takes the conversation's title",
      () => [mensagem("sem-nome")],
      [["Contato salvo", "oi 1"]],
    ],
    ["a conversation the store lacks counts as a group", () => [carla("nova")], [["Dovuro Zezirezov", "Carla: oi 1"]]],
    ["a group without a title and a sender without a name", () => [mensagem("vazia")], [["Dovuro Zezirezov", "oi 1"]]],
    [
      "conversations come in the order of their first message",
      () => [carla("bruno"), carla("familia"), carla("bruno")],
      [
        ["Carla Souza Lima", "oi 3  (+1)"],
        ["Família", "Carla: oi 2"],
      ],
    ],
  ])("%s", async (_, novas, esperadas) => {
    await m.notificar(novas());
    expect(notificacoes()).toEqual(esperadas);
    expect(sonsTocados()).toBe(0);
  });

  it("summarises media and deleted messages as the list does, without the user's id", async () => {
    await m.notificar([carla("familia", { type: "IMAGE", content: null }), mensagem("bruno", { deletedAt: "x" })]);
    expect(notificacoes()).toEqual([
      ["Família", "Carla: 📷 Foto"],
      ["Contato salvo", "Esta mensagem foi apagada"].map((t, i) => (i === 0 ? "Bruno (contato)" : t)),
    ]);
  });

  it("a failing store read counts as no conversation", async () => {
    m.host.recusas.set("conversa", "Nenhuma conta aberta");
    await m.notificar([carla("bruno")]);
    expect(notificacoes()).toEqual([["Dovuro Zezirezov", "Carla: oi 1"]]);
  });

  it("carries the conversation as the notification's mark, and a click opens that conversation", async () => {
    await m.notificar([carla("familia")]);
    const [notificacao] = NotificacaoFalsa.mostradas;
    expect(notificacao?.options.tag).toBe("familia");
    notificacao?.onclick?.();
    expect(m.estadoCliente.get().aberta).toBe("familia");
  });

  it("a newer notification of the same conversation replaces the one still shown", async () => {
    await m.notificar([carla("familia")]);
    await m.notificar([carla("familia")]);
    expect(NotificacaoFalsa.mostradas.map((n) => n.fechada)).toEqual([true, false]);
  });

  it("signing out takes the account's notifications off the desktop", async () => {
    await m.notificar([carla("familia"), carla("bruno")]);
    m.esquecerConta();
    expect(NotificacaoFalsa.mostradas.every((n) => n.fechada)).toBe(true);
  });

  it("with the switch off nothing is raised, and nothing is asked", async () => {
    NotificacaoFalsa.zerar("default");
    m.definirNotificacoes(false);
    await m.notificar([carla("familia")]);
    expect(localStorage.getItem("pm.notificacoes")).toBe("0");
    expect([NotificacaoFalsa.mostradas.length, NotificacaoFalsa.pedidos, sonsTocados()]).toEqual([0, 0, 0]);
  });
});

describe("com a janela em foco", () => {
  beforeEach(() => m.estadoCliente.set({ aberta: "familia", focada: true }));

  it.each([
    ["the open conversation gives neither sound nor notification", () => [carla("familia")], 0],
    ["another conversation gives only the sound", () => [carla("familia"), carla("bruno")], 1],
    ["messages that are all silent give nothing", () => [carla("bruno", { silent: true })], 0],
    [
      "one message that is not silent is enough",
      () => [carla("bruno", { silent: true }), carla("familia"), carla("vazia")],
      1,
    ],
  ])("%s", async (_, novas, sons) => {
    await m.notificar(novas());
    expect([NotificacaoFalsa.mostradas.length, sonsTocados()]).toEqual([0, sons]);
  });

  it("the sound switch off keeps it silent", async () => {
    m.definirSom(false);
    await m.notificar([carla("bruno")]);
    expect([localStorage.getItem("pm.som"), sonsTocados()]).toEqual(["0", 0]);
  });
});

describe("o som", () => {
  it("is two sine tones, 880 Hz then 1320 Hz 90 ms later, rising in 15 ms and gone by 250 ms", () => {
    m.tocarSom();
    const t = 12.5;
    const envelope = (t0: number) => [
      ["set", 0.0001, t0],
      ["exp", 0.12, t0 + 0.015],
      ["exp", 0.0001, t0 + 0.22],
    ];
    const tons = AudioFalso.tons.map((tom) => ({ ...tom, ganho: tom.ganho }));
    expect(tons).toEqual([
      { frequencia: 880, inicio: t, fim: t + 0.25, ganho: envelope(t) },
      { frequencia: 1320, inicio: t + 0.09, fim: t + 0.09 + 0.25, ganho: envelope(t + 0.09) },
    ]);
  });

  it("keeps one audio context for the page's life", () => {
    m.tocarSom();
    m.tocarSom();
    expect([AudioFalso.criados, sonsTocados()]).toEqual([1, 2]);
  });

  it("a context that does not run keeps one sound waiting, not one per message, and plays again once it runs", async () => {
    AudioFalso.semSaida = true;
    for (let i = 0; i < 50; i++) m.tocarSom();
    expect(sonsTocados()).toBe(1);
    AudioFalso.semSaida = false;
    // The first request to run has settled: the next sound asks again, and this context then runs.
    await new Promise((r) => setTimeout(r, 0));
    m.tocarSom();
    m.tocarSom();
    m.tocarSom();
    expect([AudioFalso.criados, sonsTocados()]).toEqual([1, 3]);
  });

  it("a page without audio stays silent and tries again next time", () => {
    AudioFalso.recusa = new Error("NotSupportedError");
    expect(() => m.tocarSom()).not.toThrow();
    AudioFalso.recusa = null;
    m.tocarSom();
    expect(sonsTocados()).toBe(1);
  });
});

describe("os interruptores", () => {
  it.each([
    [null, true],
    ["1", true],
    ["0", false],
    ["sim", true],
  ])("a stored %s reads as on: %s", (guardado, ligado) => {
    if (guardado !== null) {
      localStorage.setItem("pm.notificacoes", guardado);
      localStorage.setItem("pm.som", guardado);
    }
    expect([m.notificacoesLigadas(), m.somLigado()]).toEqual([ligado, ligado]);
  });

  it("unreadable storage counts as on and a failing write is ignored", () => {
    const falha = () => {
      throw new Error("SecurityError");
    };
    const espias = [
      vi.spyOn(localStorage, "getItem").mockImplementation(falha),
      vi.spyOn(localStorage, "setItem").mockImplementation(falha),
    ];
    try {
      expect(() => m.definirNotificacoes(false)).not.toThrow();
      expect(() => m.definirSom(false)).not.toThrow();
      expect([m.notificacoesLigadas(), m.somLigado()]).toEqual([true, true]);
    } finally {
      for (const espia of espias) espia.mockRestore();
    }
  });

  it("writes 1 and 0", () => {
    m.definirNotificacoes(true);
    m.definirSom(false);
    expect([localStorage.getItem("pm.notificacoes"), localStorage.getItem("pm.som")]).toEqual(["1", "0"]);
  });
});

describe("a permissão", () => {
  it.each([
    ["granted", "granted", 1, 0],
    ["denied", "granted", 0, 0],
    ["default", "granted", 1, 1],
    ["default", "denied", 0, 1],
  ] as const)(
    "known as %s, answered %s: %i notifications, %i requests",
    async (conhecida, resposta, vistas, pedidos) => {
      NotificacaoFalsa.zerar(conhecida);
      NotificacaoFalsa.resposta = resposta;
      await m.notificar([carla("familia")]);
      expect([NotificacaoFalsa.mostradas.length, NotificacaoFalsa.pedidos]).toEqual([vistas, pedidos]);
    },
  );

  it("is asked once, by concurrent notifications too, and the answer holds for the page's life", async () => {
    NotificacaoFalsa.zerar("default");
    NotificacaoFalsa.resposta = "denied";
    await Promise.all([m.notificar([carla("familia")]), m.notificar([carla("bruno")])]);
    NotificacaoFalsa.permission = "granted";
    await m.notificar([carla("familia")]);
    expect([NotificacaoFalsa.mostradas.length, NotificacaoFalsa.pedidos]).toEqual([0, 1]);
  });

  it("no notification service counts as refused", async () => {
    vi.stubGlobal("Notification", undefined);
    await expect(m.notificar([carla("familia")])).resolves.toBeUndefined();
  });
});

describe("a falha de um aviso", () => {
  it("a refusing service fails only its own notification, never the ingest around it", async () => {
    NotificacaoFalsa.recusa = new Error("TypeError");
    m.host.conversas.set("familia", { id: "familia", type: "GROUP", title: "Família", unreadCount: 0 });
    await m.receberMensagens([carla("familia")], "socket");
    await vi.waitFor(() => expect(m.host.selos).toEqual([1]));
    NotificacaoFalsa.recusa = null;
    await m.receberMensagens([carla("familia")], "socket");
    await vi.waitFor(() => expect(notificacoes()).toEqual([["Família", "Carla: oi 2"]]));
  });

  it("the ingest hands only new live messages to the notifier", async () => {
    await m.receberMensagens([carla("familia")], "sync");
    await m.receberMensagens([carla("familia", { senderId: "eu" })], "socket");
    await m.receberMensagens([carla("familia")], "socket");
    await vi.waitFor(() => expect(notificacoes()).toEqual([["Família", "Carla: oi 3"]]));
  });
});
