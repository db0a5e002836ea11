import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { chamar, enviarAoHost } from "../../src/host/transporte";

// The app's message handler as the host answers it: the status and JSON text ipc:// would have sent.
let mensagens: { caminho: string; corpo: string; chave: string }[];
let respostaDaPonte: { status: number; texto: string };
const buscar = vi.fn((_url: string, _init: RequestInit) => Promise.resolve(new Response("7", { status: 200 })));

beforeEach(() => {
  mensagens = [];
  buscar.mockClear();
  vi.stubGlobal("fetch", buscar);
  vi.stubGlobal("webkit", {
    messageHandlers: {
      ponte: {
        postMessage: (mensagem: { caminho: string; corpo: string; chave: string }) => {
          mensagens.push(mensagem);
          return Promise.resolve(respostaDaPonte);
        },
      },
    },
  });
  vi.stubGlobal("__chaveDaPonte", "c0ffee");
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("transporte pela ponte de mensagens", () => {
  it.each([
    [200, '{"lista":[1,2]}', { ok: { lista: [1, 2] } }],
    [200, "", { ok: null }],
    [400, '"Comando \\"selo\\": falta o argumento \\"total\\""', { erro: 'Comando "selo": falta o argumento "total"' }],
    [403, '"Origem não permitida"', { erro: "Origem não permitida" }],
    [500, "{}", { erro: "Falha do host (500)" }],
  ])("status %i com %s", async (status, texto, esperado) => {
    respostaDaPonte = { status, texto };
    const obtido = await chamar("shell/app", { a: 1 }).then(
      (ok) => ({ ok }),
      (erro: unknown) => ({ erro }),
    );
    expect(obtido).toEqual(esperado);
    // The top frame's key goes with each call: the host hears no other frame.
    expect(mensagens).toEqual([{ caminho: "shell/app", corpo: '{"a":1}', chave: "c0ffee" }]);
    expect(buscar).not.toHaveBeenCalled();
  });

  it("manda corpos de bytes pelo ipc://", async () => {
    const bytes = new Uint8Array([1, 2, 3]).buffer;
    expect(await enviarAoHost("midia_receber", bytes, { "x-id": "m1" })).toBe(7);
    expect(mensagens).toEqual([]);
    expect(buscar.mock.calls[0]?.[0]).toBe("ipc://localhost/midia_receber");
    expect(buscar.mock.calls[0]?.[1].body).toBe(bytes);
  });

  it("manda um Blob como os seus bytes, que o host consegue ler", async () => {
    const miniatura = new Blob([new Uint8Array([0xff, 0xd8, 0xff])], { type: "image/jpeg" });
    expect(await enviarAoHost("midia_receber", miniatura, { "x-id": "m1" })).toBe(7);
    const corpo = buscar.mock.calls[0]?.[1].body;
    expect(corpo).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(corpo as ArrayBuffer)]).toEqual([0xff, 0xd8, 0xff]);
  });

  it("usa o ipc:// fora do app", async () => {
    vi.stubGlobal("webkit", undefined);
    expect(await chamar("preferencias")).toBe(7);
    expect(buscar.mock.calls[0]?.[0]).toBe("ipc://localhost/preferencias");
  });
});
