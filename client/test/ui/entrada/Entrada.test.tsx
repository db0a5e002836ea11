import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import QRCode from "qrcode";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente, estadoInicial, pararVarreduraDeDigitando } from "../../../src/core/comum/estado";
import { definirOrigem, definirTransporte, type PedidoHttp } from "../../../src/core/conexao/api";
import { entrarComAprovacao } from "../../../src/core/conta/pareamento";
import { Entrada } from "../../../src/ui/entrada/Entrada";

const host = vi.hoisted(() => ({
  chaves: 0,
  aparelho: async () => ({ deviceId: "aparelho-1", deviceName: "Notebook", sistema: "Linux" }),
  novaChaveHistorico: vi.fn(async () => `chave-${++host.chaves}`.padEnd(43, "x")),
}));
vi.mock("../../../src/host/comandos", () => host);

const servicos = vi.hoisted(() => ({ abrirEndereco: vi.fn(async (_endereco: string) => null) }));
vi.mock("../../../src/host/servicos", () => servicos);

// The account's own modules play no part before an approval.
vi.mock("../../../src/core/conexao/tempoReal", () => ({}));
vi.mock("../../../src/core/conta/eventos", () => ({}));
vi.mock("../../../src/core/leitura/sincronizacao", () => ({}));
vi.mock("../../../src/core/leitura/recibos", () => ({}));
vi.mock("../../../src/core/alertas/notificacoes", () => ({}));
vi.mock("../../../src/core/conta/pareamento", async (original) => ({
  ...(await original<typeof import("../../../src/core/conta/pareamento")>()),
  entrarComAprovacao: vi.fn(async () => {}),
}));

interface Resposta {
  status: number;
  body?: object;
}

const ORIGEM = "https://chat.exemplo.com.br";
const VIDA_S = 120;
const COMPRIMENTO = 2 * Math.PI * 47;

let inicios: PedidoHttp[];
let consultas: string[];
let iniciar: (pedido: PedidoHttp) => Resposta | Promise<Resposta>;
let consultar: (pairingId: string) => Resposta | Promise<Resposta>;

const caminho = (pedido: PedidoHttp) => pedido.url.slice(ORIGEM.length);
const esperando = (): Resposta => ({ status: 200, body: { status: "WAITING" } });
const expirado = (): Resposta => ({ status: 200, body: { status: "EXPIRED" } });
const auth = {
  user: { id: "u1", name: "Ana" },
  sessionId: "s1",
  accessToken: "a",
  accessTokenExpiresAt: "2030-01-01T00:00:00Z",
  refreshToken: "r",
};

function novoCodigo(): Resposta {
  const n = inicios.length;
  return {
    status: 200,
    body: {
      qr: `dovuro://vincular?p=par${n}&c=c${n}`,
      pairingId: `par${n}`,
      secret: `segredo${n}`,
      expiresAt: new Date(Date.now() + VIDA_S * 1000).toISOString(),
      expiresIn: VIDA_S,
    },
  };
}

async function avancar(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Lets the code generation (server, host and encoder) finish without moving the clock. */
async function assentar() {
  for (let i = 0; i < 20; i++) await avancar(0);
}

const imagem = () => screen.queryByAltText("QR Code para entrar");
const pausa = () => document.querySelector('[data-teste="qr-pausado"]');
const anel = () => document.querySelector(".qr-anel-progresso");

// The real encoder deflates on the thread pool, which fake timers cannot drive; it is checked with real time once.
const codificarDeVerdade = QRCode.toDataURL.bind(QRCode) as (texto: string, opcoes: object) => Promise<string>;
const codificar = vi.spyOn(QRCode, "toDataURL") as unknown as ReturnType<
  typeof vi.fn<(texto: string, opcoes: object) => Promise<string>>
>;

beforeEach(() => {
  vi.useFakeTimers();
  codificar.mockReset().mockImplementation(async (texto) => `data:image/png;base64,${btoa(texto)}`);
  vi.setSystemTime(Date.parse("2026-03-18T12:00:00Z"));
  pararVarreduraDeDigitando();
  estadoCliente.set(estadoInicial());
  vi.mocked(entrarComAprovacao).mockReset().mockResolvedValue();
  host.novaChaveHistorico.mockClear();
  servicos.abrirEndereco.mockClear();
  inicios = [];
  consultas = [];
  iniciar = novoCodigo;
  consultar = esperando;
  definirOrigem(ORIGEM);
  definirTransporte(async (pedido) => {
    const corpo = JSON.parse(pedido.body ?? "{}");
    let r: Resposta;
    if (caminho(pedido) === "/v1/auth/qr/start") {
      inicios.push(pedido);
      r = await iniciar(pedido);
    } else {
      consultas.push(corpo.pairingId);
      r = await consultar(corpo.pairingId);
    }
    return { status: r.status, headers: {}, body: r.body === undefined ? "" : JSON.stringify(r.body) };
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("code cycle", () => {
  it("shows a code at once, encoded from the server's text and a new history key", async () => {
    vi.useRealTimers();
    codificar.mockImplementation(codificarDeVerdade);
    render(<Entrada />);
    expect(document.querySelector('[data-teste="entrada"]')).not.toBeNull();
    await waitFor(() => expect(imagem()).not.toBeNull());
    const png = atob((imagem()?.getAttribute("src") ?? "").replace("data:image/png;base64,", ""));
    // The PNG header's width field.
    expect(new DataView(Uint8Array.from(png, (c) => c.charCodeAt(0)).buffer).getUint32(16)).toBe(520);
    expect(imagem()?.getAttribute("draggable")).toBe("false");
    expect(imagem()?.getAttribute("data-teste")).toBe("qr");
    expect(codificar).toHaveBeenCalledWith(`dovuro://vincular?p=par1&c=c1&k=${"chave-1".padEnd(43, "x")}`, {
      errorCorrectionLevel: "M",
      margin: 0,
      width: 520,
      type: "image/png",
      color: { dark: "#0d1622", light: "#ffffff" },
    });
    expect(JSON.parse(inicios[0]?.body ?? "").device).toEqual({
      deviceId: "aparelho-1",
      deviceName: "Notebook",
      platform: "desktop",
    });
  });

  it("encodes in the shown code the last key asked for, even when a superseded start answers late", async () => {
    iniciar = async () => {
      const resposta = novoCodigo();
      if (inicios.length === 1) await new Promise((pronto) => setTimeout(pronto, 500));
      return resposta;
    };
    // Development mounts the screen twice; the first mount's code is superseded.
    render(
      <StrictMode>
        <Entrada />
      </StrictMode>,
    );
    await avancar(1000);
    await assentar();
    const ultima = await host.novaChaveHistorico.mock.results.at(-1)?.value;
    expect(host.novaChaveHistorico).toHaveBeenCalledTimes(1);
    expect(codificar).toHaveBeenLastCalledWith(`dovuro://vincular?p=par2&c=c2&k=${ultima}`, expect.anything());
    expect(imagem()?.getAttribute("src")).toBe(
      `data:image/png;base64,${btoa(`dovuro://vincular?p=par2&c=c2&k=${ultima}`)}`,
    );
  });

  it("polls 2000 ms after the code is shown and 2000 ms after each answer", async () => {
    consultar = async () => {
      await new Promise((pronto) => setTimeout(pronto, 500));
      return esperando();
    };
    render(<Entrada />);
    await assentar();
    await avancar(1999);
    expect(consultas).toEqual([]);
    await avancar(1);
    expect(consultas).toEqual(["par1"]);
    // The answer takes 500 ms; the next poll waits 2000 ms after it.
    await avancar(2499);
    expect(consultas).toHaveLength(1);
    await avancar(1);
    expect(consultas).toHaveLength(2);
  });

  it("empties the ring as the code ages, updating it every 250 ms", async () => {
    render(<Entrada />);
    await assentar();
    const desvio = () => Number(anel()?.getAttribute("stroke-dashoffset"));
    expect(desvio()).toBeCloseTo(0, 0);
    await avancar(VIDA_S * 500 - 100);
    const antes = desvio();
    await avancar(250);
    expect(desvio()).toBeGreaterThan(antes);
    expect(desvio()).toBeCloseTo(COMPRIMENTO / 2, 0);
    expect(anel()?.getAttribute("stroke-dasharray")).toBe(String(COMPRIMENTO));
    expect(anel()?.getAttribute("r")).toBe("47");
    expect(anel()?.getAttribute("transform")).toBe("rotate(-90 50 50)");
    const paradas = [...document.querySelectorAll(".qr-anel stop")];
    expect(paradas.map((s) => [s.getAttribute("offset"), s.getAttribute("stop-color")])).toEqual([
      ["0%", "#8cc8ff"],
      ["55%", "#4a90cd"],
      ["100%", "#ff6b6f"],
    ]);
  });

  it("pauses after the sixth expired code, and pauses again at once when the next code expires", async () => {
    consultar = expirado;
    render(<Entrada />);
    await assentar();
    for (let i = 0; i < 5; i++) {
      await avancar(2000);
      await assentar();
      expect(pausa()).toBeNull();
    }
    expect(inicios).toHaveLength(6);
    await avancar(2000);
    await assentar();
    expect(pausa()).not.toBeNull();
    expect(imagem()).toBeNull();
    expect(anel()).toBeNull();
    expect(screen.getByText("Clique para gerar outro código")).toBeTruthy();

    await avancar(20_000);
    expect(inicios).toHaveLength(6);
    expect(consultas).toHaveLength(6);

    fireEvent.click(pausa() as Element);
    await assentar();
    expect(imagem()).not.toBeNull();
    expect(inicios).toHaveLength(7);
    await avancar(2000);
    await assentar();
    expect(pausa()).not.toBeNull();
    expect(inicios).toHaveLength(7);
  });

  it("makes a new code when the server no longer knows the pairing, without counting it as expired", async () => {
    consultar = (id) => (id === "par1" ? { status: 404 } : expirado());
    render(<Entrada />);
    await assentar();
    for (let i = 0; i < 6; i++) {
      await avancar(2000);
      await assentar();
    }
    expect(inicios).toHaveLength(7);
    expect(pausa()).toBeNull();
    await avancar(2000);
    await assentar();
    expect(pausa()).not.toBeNull();
  });

  it("keeps polling the same code through server and network failures", async () => {
    const respostas: Array<() => Resposta | Promise<Resposta>> = [
      () => ({ status: 500 }),
      () => Promise.reject(new Error("Falha de conexão")),
      () => ({ status: 200, body: { status: "SOMETHING_NEW" } }),
    ];
    consultar = () => (respostas.shift() ?? esperando)();
    render(<Entrada />);
    await assentar();
    await avancar(8000);
    expect(consultas).toEqual(["par1", "par1", "par1", "par1"]);
    expect(inicios).toHaveLength(1);
  });
});

describe("failures", () => {
  it("asks again as platform web when the desktop one is refused, and shows a second refusal", async () => {
    const recusa = { status: 400, body: { error: { code: "VALIDATION_ERROR", message: "Plataforma não aceita" } } };
    iniciar = () => recusa;
    render(<Entrada />);
    await assentar();
    expect(inicios.map((p) => JSON.parse(p.body ?? "").device.platform)).toEqual(["desktop", "web"]);
    expect(screen.getByText("Plataforma não aceita")).toBeTruthy();

    // Nothing retries by itself.
    await avancar(10_000);
    expect(inicios).toHaveLength(2);

    iniciar = (p) => (JSON.parse(p.body ?? "").device.platform === "web" ? novoCodigo() : recusa);
    fireEvent.click(screen.getByText("Tentar de novo"));
    await assentar();
    expect(imagem()).not.toBeNull();
    expect(screen.queryByText("Plataforma não aceita")).toBeNull();
  });

  it("words a code that cannot be made for lack of a history key", async () => {
    host.novaChaveHistorico.mockRejectedValueOnce("Falha do gerador");
    render(<Entrada />);
    await assentar();
    expect(screen.getByText("Não deu para gerar o QR Code.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Tentar de novo" })).toBeTruthy();
  });
});

describe("approval", () => {
  it("stops polling, shows the entering state and hands the session over", async () => {
    consultar = () => ({ status: 200, body: { status: "APPROVED", auth } });
    render(<Entrada />);
    await assentar();
    await avancar(2000);
    await assentar();
    expect(entrarComAprovacao).toHaveBeenCalledWith(auth);
    expect(screen.getByText("Conectando…")).toBeTruthy();
    expect(screen.getByText("Abrindo suas conversas")).toBeTruthy();
    expect(document.querySelector(".qr-quadro.entrando")).not.toBeNull();
    expect(anel()).toBeNull();
    await avancar(10_000);
    expect(consultas).toHaveLength(1);
  });

  it("offers a new code with the reason when the account does not open", async () => {
    vi.mocked(entrarComAprovacao).mockRejectedValueOnce("Conta inválida");
    consultar = () => ({ status: 200, body: { status: "APPROVED", auth } });
    render(<Entrada />);
    await assentar();
    await avancar(2000);
    await assentar();
    expect(screen.getByText("Não deu para abrir suas conversas. Tente de novo.")).toBeTruthy();
    fireEvent.click(screen.getByText("Tentar de novo"));
    await assentar();
    expect(imagem()).not.toBeNull();
    expect(inicios).toHaveLength(2);
  });
});

describe("screen", () => {
  it("tells how to link the computer, in the screen's own words", () => {
    render(<Entrada />);
    const texto = document.querySelector('[data-teste="entrada"]')?.textContent ?? "";
    for (const trecho of [
      "Dovuro Zezirezovpara computador",
      "Suas conversas,agora na tela grande.",
      "Use a mesma conta do celular. Depois de conectar, as mensagens chegam aqui direto, mesmo com o celular desligado.",
      "1Abra o Dovuro Zezirezov no celular",
      "2Toque em Configurações e depois em Zoduzu Vorezevad Adi",
      "3Aponte a câmera para o código ao lado e confirme",
      " Histórico fechado com uma chave que só o seu celular vê",
      " Notificações do sistema e atalhos de teclado",
      " O código muda a cada 2 minutos",
      "Ao conectar você concorda com a política de privacidade",
    ]) {
      expect(texto).toContain(trecho);
    }
  });

  it("shows the sign-out notice above the code", async () => {
    render(<Entrada />);
    expect(document.querySelector('[data-teste="aviso-saida"]')).toBeNull();
    await act(async () => {
      estadoCliente.set({ avisoSaida: "Este computador foi desconectado pelo celular." });
    });
    expect(document.querySelector('[data-teste="aviso-saida"]')?.textContent).toBe(
      "Este computador foi desconectado pelo celular.",
    );
  });

  it("opens the privacy policy in the system browser", async () => {
    render(<Entrada />);
    fireEvent.click(screen.getByText("Ao conectar você concorda com a política de privacidade"));
    await assentar();
    expect(servicos.abrirEndereco).toHaveBeenCalledWith(`${ORIGEM}/privacidade`);
  });

  it("stops polling and drops answers once it is gone", async () => {
    let responder: (r: Resposta) => void = () => {};
    consultar = () => new Promise<Resposta>((pronto) => (responder = pronto));
    const { unmount } = render(<Entrada />);
    await assentar();
    await avancar(2000);
    unmount();
    responder({ status: 200, body: { status: "APPROVED", auth } });
    await avancar(10_000);
    expect(consultas).toHaveLength(1);
    expect(entrarComAprovacao).not.toHaveBeenCalled();
  });
});
