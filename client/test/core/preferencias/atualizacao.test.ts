import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Resposta = () => unknown;

// The host's updater and process services: each answers by the function the test puts in its place, and every call
// is kept in order.
const updater = vi.hoisted(() => ({
  chamadas: [] as { comando: string; args: Record<string, unknown> }[],
  respostas: new Map<string, () => unknown>(),
  zerar() {
    this.chamadas = [];
    this.respostas.clear();
  },
}));

vi.mock("../../../src/host/transporte", () => ({
  chamar: async (comando: string, args: Record<string, unknown> = {}) => {
    updater.chamadas.push({ comando, args });
    const resposta = updater.respostas.get(comando);
    if (resposta === undefined) throw `Comando desconhecido: ${comando}`;
    return await resposta();
  },
  enviarAoHost: () => Promise.reject("Sem corpo binário no host falso"),
}));

const PROCURAR = "shell/atualizacao_procurar";
const INSTALAR = "shell/atualizacao_instalar";
const REINICIAR = "shell/reiniciar";

const nova = { versao: "0.3.1", notas: "Correções.", data: "2026-01-02T10:00:00Z" };

// The update memory lives as long as the page, so every test loads a fresh page's modules.
async function carregar() {
  vi.resetModules();
  const atualizacao = await import("../../../src/core/preferencias/atualizacao");
  const { avisos } = await import("../../../src/core/alertas/avisos");
  const mostrados = () => avisos.get().lista.map((a) => `${a.tom}: ${a.texto}`);
  const acao = (texto: string) => avisos.get().lista.find((a) => a.texto === texto)?.acao;
  return { ...atualizacao, avisos, mostrados, acao };
}

const responder = (comando: string, resposta: Resposta) => updater.respostas.set(comando, resposta);
const chamadasDe = (comando: string) => updater.chamadas.filter((c) => c.comando === comando).map((c) => c.args);

/** A promise the test settles itself. */
function pendente<T>() {
  let resolver: (valor: T) => void = () => {};
  let rejeitar: (erro: unknown) => void = () => {};
  const promessa = new Promise<T>((r, j) => {
    resolver = r;
    rejeitar = j;
  });
  return { promessa, resolver, rejeitar };
}

beforeEach(() => {
  vi.useFakeTimers();
  updater.zerar();
  responder(PROCURAR, () => nova);
  responder(INSTALAR, () => null);
  responder(REINICIAR, () => null);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the schedule", () => {
  it("checks quietly 8 s after it starts, then every 6 hours from that start, however often it is started", async () => {
    responder(PROCURAR, () => null);
    const { agendarAtualizacoes, mostrados } = await carregar();
    agendarAtualizacoes();
    agendarAtualizacoes();

    await vi.advanceTimersByTimeAsync(7999);
    expect(chamadasDe(PROCURAR)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(chamadasDe(PROCURAR)).toEqual([{}]);

    await vi.advanceTimersByTimeAsync(21_600_000 - 8000 - 1);
    expect(chamadasDe(PROCURAR)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(chamadasDe(PROCURAR)).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(chamadasDe(PROCURAR)).toHaveLength(3);
    // Quiet checks that find nothing say nothing.
    expect(mostrados()).toEqual([]);
  });

  it("announces what a scheduled check finds once, and keeps going after a failed check", async () => {
    const { agendarAtualizacoes, mostrados } = await carregar();
    agendarAtualizacoes();
    await vi.advanceTimersByTimeAsync(8000);
    expect(mostrados()).toEqual(["info: Dovuro Zezirezov 0.3.1 está disponível."]);

    responder(PROCURAR, () => Promise.reject("Não deu para ler o endereço de atualização."));
    await vi.advanceTimersByTimeAsync(21_600_000 - 8000);
    expect(mostrados()).toEqual([]);

    responder(PROCURAR, () => ({ ...nova, versao: "0.3.2" }));
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(mostrados()).toEqual(["info: Dovuro Zezirezov 0.3.2 está disponível."]);
  });
});

describe("the check", () => {
  it("announces an update for 20 s with the action that installs it, and answers it", async () => {
    const { procurarAtualizacao, mostrados, acao } = await carregar();
    await expect(procurarAtualizacao()).resolves.toEqual(nova);
    expect(mostrados()).toEqual(["info: Dovuro Zezirezov 0.3.1 está disponível."]);
    expect(acao("Dovuro Zezirezov 0.3.1 está disponível.")?.rotulo).toBe("Atualizar");
    await vi.advanceTimersByTimeAsync(19_999);
    expect(mostrados()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(mostrados()).toEqual([]);
  });

  it("does not repeat a version already announced when quiet, but the user's check shows it again", async () => {
    const { procurarAtualizacao, mostrados, avisos } = await carregar();
    await procurarAtualizacao();
    avisos.set({ lista: [] });

    await expect(procurarAtualizacao()).resolves.toEqual(nova);
    expect(mostrados()).toEqual([]);
    await procurarAtualizacao(false);
    await procurarAtualizacao(false);
    expect(mostrados()).toEqual([
      "info: Dovuro Zezirezov 0.3.1 está disponível.",
      "info: Dovuro Zezirezov 0.3.1 está disponível.",
    ]);
  });

  it.each([
    {
      caso: "nothing newer",
      resposta: () => null,
      silenciosa: false,
      aviso: ["ok: Você já está na versão mais nova."],
    },
    { caso: "nothing newer, quietly", resposta: () => null, silenciosa: true, aviso: [] },
    {
      caso: "a refused check",
      resposta: () => Promise.reject("Nenhuma chave de atualização configurada."),
      silenciosa: false,
      aviso: ["erro: Não deu para procurar atualização agora."],
    },
    {
      caso: "an answer without a version",
      resposta: () => ({ notas: "?" }),
      silenciosa: false,
      aviso: ["erro: Não deu para procurar atualização agora."],
    },
    {
      caso: "a refused check, quietly",
      resposta: () => Promise.reject("Nenhuma chave de atualização configurada."),
      silenciosa: true,
      aviso: [],
    },
  ])("tells $caso as $aviso and answers null", async ({ resposta, silenciosa, aviso }) => {
    responder(PROCURAR, resposta);
    const { procurarAtualizacao, mostrados } = await carregar();
    await expect(procurarAtualizacao(silenciosa)).resolves.toBeNull();
    expect(mostrados()).toEqual(aviso);
  });

  it("asks the host once for checks made while one is running, each answering as its kind does", async () => {
    const resposta = pendente<null>();
    responder(PROCURAR, () => resposta.promessa);
    const { procurarAtualizacao, mostrados } = await carregar();
    const checagens = [procurarAtualizacao(), procurarAtualizacao(false), procurarAtualizacao(false)];
    resposta.resolver(null);
    await Promise.all(checagens);
    expect(chamadasDe(PROCURAR)).toHaveLength(1);
    expect(mostrados()).toEqual(["ok: Você já está na versão mais nova.", "ok: Você já está na versão mais nova."]);

    await procurarAtualizacao(false);
    expect(chamadasDe(PROCURAR)).toHaveLength(2);
  });
});

describe("the install", () => {
  it("starts one download for two clicks on “Atualizar”, then restarts", async () => {
    const download = pendente<null>();
    responder(INSTALAR, () => download.promessa);
    const { procurarAtualizacao, mostrados, acao } = await carregar();
    await procurarAtualizacao();
    const atualizar = acao("Dovuro Zezirezov 0.3.1 está disponível.");
    atualizar?.fazer();
    atualizar?.fazer();
    await vi.advanceTimersByTimeAsync(0);
    expect(chamadasDe(INSTALAR)).toEqual([{ versao: "0.3.1" }]);
    expect(mostrados()).toEqual(["info: Dovuro Zezirezov 0.3.1 está disponível.", "info: Baixando a versão 0.3.1…"]);
    expect(chamadasDe(REINICIAR)).toEqual([]);

    download.resolver(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(chamadasDe(REINICIAR)).toEqual([{}]);
    expect(updater.chamadas.map((c) => c.comando)).toEqual([PROCURAR, INSTALAR, REINICIAR]);
    // The download notice goes after 8 s; nothing else is told.
    await vi.advanceTimersByTimeAsync(8000);
    expect(mostrados()).toEqual(["info: Dovuro Zezirezov 0.3.1 está disponível."]);
  });

  it.each([
    {
      caso: "the host's text",
      erro: "A assinatura do pacote não confere.",
      texto: "A assinatura do pacote não confere.",
    },
    { caso: "an error's message", erro: new Error("Falha de conexão: recusada"), texto: "Falha de conexão: recusada" },
  ])("tells a failed install with $caso, does not restart, and lets the user try again", async ({ erro, texto }) => {
    responder(INSTALAR, () => Promise.reject(erro));
    const { instalarAtualizacao, mostrados, avisos } = await carregar();
    await instalarAtualizacao(nova);
    expect(mostrados()).toEqual(["info: Baixando a versão 0.3.1…", `erro: Não deu para atualizar agora: ${texto}`]);
    expect(chamadasDe(REINICIAR)).toEqual([]);

    avisos.set({ lista: [] });
    responder(INSTALAR, () => null);
    await instalarAtualizacao(nova);
    expect(chamadasDe(INSTALAR)).toHaveLength(2);
    expect(chamadasDe(REINICIAR)).toEqual([{}]);
  });

  it("tells a refused restart the same way, and a new try installs again", async () => {
    responder(REINICIAR, () => Promise.reject("Não deu para reiniciar."));
    const { instalarAtualizacao, mostrados } = await carregar();
    await instalarAtualizacao(nova);
    expect(mostrados().at(-1)).toBe("erro: Não deu para atualizar agora: Não deu para reiniciar.");
    await instalarAtualizacao(nova);
    expect(chamadasDe(INSTALAR)).toHaveLength(2);
  });
});
