// Starts the real app binary in a data folder of its own and watches its windows on the test's X display.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";

const executar = promisify(execFile);

export const raiz = path.resolve(import.meta.dirname, "../..");
export const construcao = process.env.DOVURO_BUILD ?? path.join(raiz, "build");
export const binarioDoApp = path.join(construcao, "host/dovuro-zezirezov");
export const pastaDeArtefatos = path.join(raiz, "artefatos");
export const identificador = "br.com.dovuro.Zezirezov";

export interface AppEmExecucao {
  processo: ChildProcess;
  casa: string;
  terminou: Promise<number | null>;
  encerrar(): Promise<void>;
}

/** A fresh HOME and XDG folders, with "preferencias.json" written first when given. */
export function criarCasa(preferencias?: string): string {
  const casa = mkdtempSync(path.join(tmpdir(), "dz-e2e-"));
  const dados = path.join(casa, "dados", identificador);
  mkdirSync(dados, { recursive: true });
  if (preferencias !== undefined) writeFileSync(path.join(dados, "preferencias.json"), preferencias);
  return casa;
}

export function ambienteDaCasa(casa: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: casa,
    XDG_DATA_HOME: path.join(casa, "dados"),
    XDG_CONFIG_HOME: path.join(casa, "config"),
    XDG_CACHE_HOME: path.join(casa, "cache"),
  };
}

/** Starts the program in `casa`; `ambiente` adds to or overrides its environment (another display, say). */
export function iniciarApp(args: string[] = [], casa = criarCasa(), ambiente: NodeJS.ProcessEnv = {}): AppEmExecucao {
  // A process group of its own, so WebKit's helper processes end with the app and stop writing into its folder.
  const processo = spawn(binarioDoApp, args, {
    env: { ...ambienteDaCasa(casa), ...ambiente },
    stdio: ["ignore", "inherit", "pipe"],
    detached: true,
  });
  // The page's console and WebKit's notes go to stderr; keep them out of the runner's output unless asked.
  processo.stderr?.on("data", (d) => {
    if (process.env.DOVURO_E2E_VERBOSO) process.stderr.write(d);
  });
  const terminou = new Promise<number | null>((resolve) => processo.on("exit", (codigo) => resolve(codigo)));
  return {
    processo,
    casa,
    terminou,
    async encerrar() {
      if (processo.exitCode === null && processo.signalCode === null) {
        processo.kill("SIGTERM");
        await Promise.race([terminou, dormir(5000)]);
        if (processo.exitCode === null) processo.kill("SIGKILL");
        await terminou;
      }
      encerrarGrupo(processo);
      apagarCasa(casa);
    },
  };
}

/** Ends what is left of the app's process group (WebKit's helpers), by the group's own id. */
export function encerrarGrupo(processo: ChildProcess) {
  try {
    if (processo.pid !== undefined) process.kill(-processo.pid, "SIGKILL");
  } catch {
    // The group is already gone.
  }
}

/** WebKit's helpers may still be closing files for a moment after they were killed; retry instead of failing. */
export function apagarCasa(casa: string) {
  rmSync(casa, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

export const dormir = (ms: number) => new Promise((r) => setTimeout(r, ms));

export async function esperarAte<T>(verificar: () => Promise<T | undefined>, ms = 20_000): Promise<T | undefined> {
  const limite = Date.now() + ms;
  while (Date.now() < limite) {
    const valor = await verificar();
    if (valor !== undefined && valor !== null) return valor;
    await dormir(150);
  }
  return undefined;
}

/** Ids of the visible top-level windows titled exactly "Dovuro Zezirezov". */
export async function janelasVisiveis(): Promise<string[]> {
  try {
    const { stdout } = await executar("xdotool", ["search", "--onlyvisible", "--name", "^Dovuro Zezirezov$"]);
    return stdout.split("\n").filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

/** Gives the window the keyboard focus, as a click on it would under a window manager (Xvfb runs none). */
export async function focarJanela(id: string): Promise<void> {
  await executar("xdotool", ["windowfocus", "--sync", id]);
}

export async function geometria(id: string): Promise<{ x: number; y: number; largura: number; altura: number }> {
  const { stdout } = await executar("xdotool", ["getwindowgeometry", "--shell", id]);
  const valor = (chave: string) => Number(new RegExp(`${chave}=(\\d+)`).exec(stdout)?.[1]);
  return { x: valor("X"), y: valor("Y"), largura: valor("WIDTH"), altura: valor("HEIGHT") };
}

export async function tamanhoDaTela(): Promise<{ largura: number; altura: number }> {
  const { stdout } = await executar("xdotool", ["getdisplaygeometry"]);
  const [largura, altura] = stdout.trim().split(/\s+/).map(Number);
  return { largura: largura ?? 0, altura: altura ?? 0 };
}

/** Sends the window the close request a window manager's close button would. */
export async function pedirFechar(id: string): Promise<void> {
  await executar(path.join(construcao, "host/tests/dz-pedir-fechar"), [id]);
}

/** Saves a screenshot of the whole display as artefatos/<nome>.png and answers its path. */
export async function capturarTela(nome: string): Promise<string> {
  mkdirSync(pastaDeArtefatos, { recursive: true });
  const arquivo = path.join(pastaDeArtefatos, `${nome}.png`);
  await executar("import", ["-window", "root", arquivo]);
  return arquivo;
}

/** The colour of one pixel of a PNG, as ImageMagick's "srgb(r,g,b)". */
export async function corDoPixel(arquivo: string, x: number, y: number): Promise<string> {
  const { stdout } = await executar("convert", [arquivo, "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"]);
  return /#([0-9A-F]{6})/i.exec(stdout)?.[1]?.toLowerCase() ?? "";
}
