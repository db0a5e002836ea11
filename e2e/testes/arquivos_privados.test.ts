// What the app keeps on this computer is its owner's alone: started under a umask that lets everybody read and
// write, over a data folder an earlier install left open, the app signs in and receives a photo, and nothing under
// its data and cache folders is then open to the group or to other accounts. WebKit's processes write inside the
// web view's two folders with the umask's modes; those folders are owner-only, and what they hold is tightened at
// the next start.
import { existsSync, lstatSync, readdirSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { criarCasa, dormir, identificador } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { Pagina } from "../apoio/pagina";

let cenario: Cenario;
let pagina: Pagina | undefined;
let umaskAnterior: number;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(async () => {
  await cenario.recomecar();
  // The app inherits it through the driver.
  umaskAnterior = process.umask(0o000);
});
afterEach(async () => {
  process.umask(umaskAnterior);
  await pagina?.encerrar();
  pagina = undefined;
});

const pastasDoWebKit = ["webview", "webview-cache"];

interface Entrada {
  caminho: string;
  modo: number;
  /** Inside one of WebKit's own folders (not the folder itself). */
  doWebKit: boolean;
}

/** Every entry under `raiz`, itself included, with its permission bits; links are not followed. */
function entradas(raiz: string): Entrada[] {
  const achadas: Entrada[] = [];
  const pendentes = [raiz];
  for (let atual = pendentes.pop(); atual !== undefined; atual = pendentes.pop()) {
    let dados: ReturnType<typeof lstatSync>;
    try {
      dados = lstatSync(atual);
    } catch {
      continue; // WebKit's processes remove files of their own while the walk runs
    }
    if (dados.isSymbolicLink()) continue;
    const relativo = path.relative(raiz, atual).split(path.sep);
    achadas.push({
      caminho: atual,
      modo: dados.mode & 0o777,
      doWebKit: relativo.length > 1 && pastasDoWebKit.includes(relativo[0] ?? ""),
    });
    if (dados.isDirectory()) {
      try {
        for (const nome of readdirSync(atual)) pendentes.push(path.join(atual, nome));
      } catch {
        // gone meanwhile
      }
    }
  }
  return achadas;
}

/** The app's folders under the test's HOME: its data folder, and its cache folder when something made one. */
function pastasDoApp(casa: string): string[] {
  return [path.join(casa, "dados", identificador), path.join(casa, "cache", identificador)].filter((p) =>
    existsSync(p),
  );
}

const abertas = (lista: Entrada[]) =>
  lista.filter((e) => (e.modo & 0o077) !== 0).map((e) => `${e.modo.toString(8)} ${e.caminho}`);

async function esperarArquivo(pasta: string, prefixo: string, ms = 20_000): Promise<void> {
  const fim = Date.now() + ms;
  while (Date.now() < fim) {
    if (existsSync(pasta) && readdirSync(pasta).some((n) => n.startsWith(prefixo))) return;
    await dormir(200);
  }
  throw new Error(`${prefixo} não chegou a ${pasta}`);
}

describe("arquivos privados", () => {
  it("depois de entrar e receber uma foto, nada nas pastas do app fica aberto aos outros, nem o que o WebKit deixou", async () => {
    // As an earlier install under this umask left it: the data folder and the preferences open to everybody.
    const casa = criarCasa("{}");
    const dados = path.join(casa, "dados", identificador);
    expect(lstatSync(dados).mode & 0o777).toBe(0o777);
    expect(lstatSync(path.join(dados, "preferencias.json")).mode & 0o777).toBe(0o666);

    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    await entrarPeloQr(pagina, cenario.servidor);
    await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
    const foto = await cenario.servidor.dev<{ attachments: { id: string }[] }>("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      type: "IMAGE",
      content: "A praia",
      attachments: [{ type: "IMAGE", fileName: "praia.png" }],
    });
    const midia = path.join(dados, "midia", `chat-${semente.conta}`);
    await esperarArquivo(midia, `${foto.attachments[0]?.id}.`);

    const antes = pastasDoApp(casa).flatMap(entradas);
    const caminhos = antes.map((e) => path.relative(dados, e.caminho));
    for (const esperado of [
      "",
      "preferencias.json",
      "aparelho.txt",
      `chat-${semente.conta}.db`,
      "midia",
      ...pastasDoWebKit,
    ])
      expect(caminhos).toContain(esperado);
    expect(caminhos.some((c) => c.startsWith(`chat-${semente.conta}.db-`))).toBe(true);
    expect(abertas(antes.filter((e) => !e.doWebKit))).toEqual([]);
    expect(antes.some((e) => e.doWebKit)).toBe(true);

    // At the next start, what WebKit wrote with the umask's modes is tightened too.
    await pagina.fechar();
    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    await pagina.esperarLinhas("a lista de novo", (linhas) => linhas.some((l) => l.id === semente.direta));
    const deAntes = new Set(antes.filter((e) => e.doWebKit).map((e) => e.caminho));
    let ainda: string[] = [];
    for (const fim = Date.now() + 10_000; Date.now() < fim; await dormir(200)) {
      ainda = abertas(
        pastasDoApp(casa)
          .flatMap(entradas)
          .filter((e) => !e.doWebKit || deAntes.has(e.caminho)),
      );
      if (ainda.length === 0) break;
    }
    expect(ainda).toEqual([]);
  });
});
