import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PedidoHttp } from "../../src/host/http";
import { FalhaDeTransporte, transporteDoHost } from "../../src/host/http";

interface Chamada {
  url: string;
  corpo: Record<string, unknown>;
}

let chamadas: Chamada[];
let responder: (chamada: Chamada) => Promise<Response>;

function json(status: number, valor: unknown): Promise<Response> {
  return Promise.resolve(new Response(JSON.stringify(valor), { status }));
}

beforeEach(() => {
  chamadas = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string, init: RequestInit) => {
      const chamada = { url, corpo: JSON.parse(String(init.body)) as Record<string, unknown> };
      chamadas.push(chamada);
      return responder(chamada);
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function pedido(extra: Partial<PedidoHttp> = {}): PedidoHttp {
  return {
    method: "POST",
    url: "https://chat.exemplo.com.br/v1/messages",
    headers: { Authorization: "Bearer t" },
    body: '{"a":1}',
    timeoutMs: 15000,
    signal: new AbortController().signal,
    ...extra,
  };
}

describe("transporteDoHost", () => {
  it("hands the request to the host service and resolves with the answer of any status", async () => {
    responder = () => json(200, { status: 404, headers: { "content-type": "application/json" }, body: "{}" });
    const resposta = await transporteDoHost(pedido());
    expect(resposta).toEqual({ status: 404, headers: { "content-type": "application/json" }, body: "{}" });
    expect(chamadas).toHaveLength(1);
    expect(chamadas[0]?.url).toBe("ipc://localhost/shell/http");
    expect(chamadas[0]?.corpo).toMatchObject({
      method: "POST",
      url: "https://chat.exemplo.com.br/v1/messages",
      headers: { Authorization: "Bearer t" },
      body: '{"a":1}',
      timeout: 15000,
    });
    expect(typeof chamadas[0]?.corpo.id).toBe("string");
  });

  it("sends a missing body as null and gives every request its own id", async () => {
    responder = () => json(200, { status: 204, headers: {}, body: "" });
    await transporteDoHost(pedido({ method: "GET", body: undefined }));
    await transporteDoHost(pedido({ method: "GET", body: undefined }));
    expect(chamadas[0]?.corpo.body).toBeNull();
    expect(chamadas[0]?.corpo.id).not.toBe(chamadas[1]?.corpo.id);
  });

  it.each([
    ["Tempo esgotado", true],
    ["Falha de conexão: Couldn't connect to server", false],
  ])("rejects when the host answers %s", async (texto, tempoEsgotado) => {
    responder = () => json(400, texto);
    const falha = await transporteDoHost(pedido()).catch((e: unknown) => e);
    expect(falha).toBeInstanceOf(FalhaDeTransporte);
    expect((falha as FalhaDeTransporte).message).toBe(texto);
    expect((falha as FalhaDeTransporte).tempoEsgotado).toBe(tempoEsgotado);
  });

  it("rejects when the host itself cannot be reached", async () => {
    responder = () => Promise.reject(new TypeError("Load failed"));
    await expect(transporteDoHost(pedido())).rejects.toBeInstanceOf(FalhaDeTransporte);
  });

  it("settles at once on abort and tells the host to drop the same request", async () => {
    const controle = new AbortController();
    responder = (chamada) =>
      chamada.url.endsWith("/shell/http_abortar") ? json(200, null) : new Promise<Response>(() => undefined);
    const emCurso = transporteDoHost(pedido({ signal: controle.signal }));
    controle.abort();
    await expect(emCurso).rejects.toMatchObject({ name: "AbortError" });
    expect(chamadas.map((c) => c.url)).toEqual(["ipc://localhost/shell/http", "ipc://localhost/shell/http_abortar"]);
    expect(chamadas[1]?.corpo).toEqual({ id: chamadas[0]?.corpo.id });
  });

  it("does not reach the host for a request aborted before it started", async () => {
    const controle = new AbortController();
    controle.abort();
    await expect(transporteDoHost(pedido({ signal: controle.signal }))).rejects.toMatchObject({ name: "AbortError" });
    expect(chamadas).toHaveLength(0);
  });
});
