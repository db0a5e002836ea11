import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avisos } from "../../../src/core/alertas/avisos";
import { conversasMudadasDesde } from "../../../src/core/comum/diario";
import { estadoCliente } from "../../../src/core/comum/estado";
import { esquecerConta } from "../../../src/core/comum/memoriaDaConta";
import {
  criarChaveHistorico,
  esperarHistorico,
  guardarChaveHistorico,
  historicoChegou,
  importarPendentes,
  pedirHistorico,
  textoDaContagem,
} from "../../../src/core/conta/historico";
import { host } from "../hostFalso";
import { caminho, entrar, instalarRest, type RespostaFalsa, rest } from "../restFalso";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);
const midia = vi.hoisted(() => ({ varrerMidia: vi.fn(async () => {}) }));
vi.mock("../../../src/core/midia/recebidas", () => midia);

const EU = { id: "eu", name: "Eu", username: "eu", avatarUrl: null, phone: null };
const textosDosAvisos = () => avisos.get().lista.map((a) => `${a.tom}: ${a.texto}`);
const pedidos = () => rest.pedidos.map((p) => `${p.method} ${caminho(p)}`);

// The server lists these transfers until they are acknowledged.
function transferencias(...ids: string[]): void {
  const esperando = new Set(ids);
  rest.responder = (p): RespostaFalsa => {
    const rota = caminho(p);
    if (rota === "/v1/history")
      return { status: 200, body: { transfers: [...esperando].map((id) => ({ id, downloadUrl: `arq-${id}` })) } };
    const concluida = /^\/v1\/history\/(.+)\/done$/.exec(rota);
    if (concluida) esperando.delete(concluida[1] as string);
    return { status: 204 };
  };
}

beforeEach(async () => {
  host.zerar();
  instalarRest();
  await entrar();
  host.cofre.set("historico.eu", "chave-do-cofre");
  estadoCliente.set({ eu: EU, historico: "nada", versaoConversas: 0, versaoMensagens: { c1: 3 } });
  avisos.set({ lista: [] });
  midia.varrerMidia.mockClear();
});

afterEach(() => {
  vi.useRealTimers();
  esquecerConta();
});

describe("importing waiting transfers", () => {
  it("counts what opened, acknowledges every transfer, and tells the screens", async () => {
    transferencias("t1", "t2");
    host.arquivosDeHistorico.set("arq-t1", "Arquivo do histórico corrompido");
    host.arquivosDeHistorico.set("arq-t2", 7);
    const aviso = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await importarPendentes("eu")).toBe(7);
    expect(pedidos()).toEqual(["GET /v1/history", "POST /v1/history/t1/done", "POST /v1/history/t2/done"]);
    expect(host.chamadasDe("importar_historico")).toEqual([
      { chave: "chave-do-cofre", url: "arq-t1", eu: "eu" },
      { chave: "chave-do-cofre", url: "arq-t2", eu: "eu" },
    ]);
    expect(aviso.mock.calls[0]?.[0]).toContain("Histórico do celular não abriu");
    expect(estadoCliente.get()).toMatchObject({ historico: "pronto", versaoConversas: 1, versaoMensagens: { c1: 4 } });
    // Conversations only the phone had are new to the list: every entry is read again, not only those shown.
    expect(conversasMudadasDesde(0, 1)).toBeNull();
    expect(midia.varrerMidia).toHaveBeenCalledOnce();
    expect(host.chamadasDe("total_nao_lidas")).toHaveLength(1);
    aviso.mockRestore();
  });

  it("asks the server nothing without a stored key, and changes nothing when no transfer waits", async () => {
    transferencias();
    host.cofre.clear();
    expect(await importarPendentes("eu")).toBe(0);
    expect(pedidos()).toEqual([]);
    host.cofre.set("historico.eu", "chave");
    expect(await importarPendentes("eu")).toBe(0);
    expect(estadoCliente.get()).toMatchObject({ historico: "nada", versaoConversas: 0 });
    expect(midia.varrerMidia).not.toHaveBeenCalled();
  });

  it("runs one import at a time: a second call answers 0 at once", async () => {
    transferencias("t1");
    host.arquivosDeHistorico.set("arq-t1", 2);
    const [primeira, segunda] = await Promise.all([importarPendentes("eu"), importarPendentes("eu")]);
    expect([primeira, segunda]).toEqual([2, 0]);
    expect(host.chamadasDe("importar_historico")).toHaveLength(1);
  });

  it("fails when the transfers cannot be listed, and can run again", async () => {
    rest.responder = () => ({ status: 503, body: { error: { code: "INTERNAL", message: "x" } } });
    await expect(importarPendentes("eu")).rejects.toThrow();
    transferencias("t1");
    host.arquivosDeHistorico.set("arq-t1", 1);
    expect(await importarPendentes("eu")).toBe(1);
  });

  it("touches neither the state nor the screens when it ends after a sign-out", async () => {
    transferencias("t1");
    host.arquivosDeHistorico.set("arq-t1", 5);
    let soltar = () => {};
    host.esperas.set("importar_historico", new Promise((r) => (soltar = r)));
    historicoChegou();
    await vi.waitFor(() => expect(host.chamadasDe("importar_historico")).toHaveLength(1));
    esquecerConta();
    estadoCliente.set({ eu: null, historico: "nada" });
    soltar();
    await new Promise((r) => setTimeout(r, 0));
    expect(estadoCliente.get()).toMatchObject({ historico: "nada", versaoConversas: 0 });
    expect(textosDosAvisos()).toEqual([]);
    expect(pedidos()).toEqual(["GET /v1/history"]);
  });
});

describe("the real-time notice", () => {
  it("imports and tells the count; an empty import says nothing", async () => {
    transferencias("t1");
    host.arquivosDeHistorico.set("arq-t1", 1);
    historicoChegou();
    await vi.waitFor(() => expect(textosDosAvisos()).toEqual(["ok: 1 mensagem trazida do celular"]));
    historicoChegou();
    await vi.waitFor(() => expect(pedidos().filter((p) => p === "GET /v1/history")).toHaveLength(2));
    expect(textosDosAvisos()).toHaveLength(1);
  });

  it.each([
    [1, "1 mensagem trazida do celular"],
    [2, "2 mensagens trazidas do celular"],
    [1500, "1500 mensagens trazidas do celular"],
  ])("counts %i as %s", (n, texto) => {
    expect(textoDaContagem(n)).toBe(texto);
  });
});

describe("waiting for the phone", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it("waits 114 s in all without a transfer, then goes back to nothing", async () => {
    transferencias();
    const espera = esperarHistorico("eu");
    expect(estadoCliente.get().historico).toBe("esperando");
    await vi.advanceTimersByTimeAsync(113_999);
    expect(estadoCliente.get().historico).toBe("esperando");
    expect(pedidos()).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1);
    await espera;
    expect(pedidos()).toHaveLength(6);
    expect(estadoCliente.get().historico).toBe("nada");
  });

  it("stops at the first delay that brings messages, with one toast even when the live notice races it", async () => {
    transferencias();
    const espera = esperarHistorico("eu");
    await vi.advanceTimersByTimeAsync(3000);
    transferencias("t1");
    host.arquivosDeHistorico.set("arq-t1", 3);
    let soltar = () => {};
    host.esperas.set("importar_historico", new Promise((r) => (soltar = r)));
    await vi.advanceTimersByTimeAsync(6000);
    historicoChegou();
    soltar();
    await espera;
    await vi.advanceTimersByTimeAsync(0);
    expect(textosDosAvisos()).toEqual(["ok: 3 mensagens trazidas do celular"]);
    expect(estadoCliente.get().historico).toBe("pronto");
  });

  it("stops at the next delay after a sign-out, without a toast or a state change", async () => {
    transferencias("t1");
    host.arquivosDeHistorico.set("arq-t1", 3);
    const espera = esperarHistorico("eu");
    esquecerConta();
    estadoCliente.set({ eu: null, historico: "nada" });
    await vi.advanceTimersByTimeAsync(3000);
    await espera;
    expect(pedidos()).toEqual([]);
    expect(textosDosAvisos()).toEqual([]);
    expect(estadoCliente.get().historico).toBe("nada");
  });

  it("begins again when the user asks the phone for the history", async () => {
    transferencias();
    await pedirHistorico();
    expect(pedidos()).toEqual(["POST /v1/history/request"]);
    expect(textosDosAvisos()).toEqual(["info: Pedimos as conversas ao seu celular. Deixe o app aberto nele."]);
    expect(estadoCliente.get().historico).toBe("esperando");
  });
});

describe("the history key", () => {
  it("stores only the key of the code shown last, and an approval goes on when the vault refuses it", async () => {
    host.cofre.clear();
    await criarChaveHistorico();
    const ultima = await criarChaveHistorico();
    await guardarChaveHistorico("eu");
    expect(host.cofre.get("historico.eu")).toBe(ultima);
    await guardarChaveHistorico("outro");
    expect(host.cofre.has("historico.outro")).toBe(false);

    await criarChaveHistorico();
    host.recusas.set("cofre_gravar", "O chaveiro do sistema está trancado.");
    const aviso = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(guardarChaveHistorico("eu")).resolves.toBeUndefined();
    aviso.mockRestore();
  });
});
