// A notification server of the test's own on the session bus, in place of the desktop's: it records every
// notification the app raises and plays the user's click. Compiled from servidor_de_notificacoes.c on first use.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

import { dormir } from "./app";

const executar = promisify(execFile);
let binario: Promise<string> | undefined;

async function compilar(): Promise<string> {
  const saida = path.join(mkdtempSync(path.join(tmpdir(), "dz-e2e-notificacoes-")), "servidor");
  const { stdout } = await executar("pkg-config", ["--cflags", "--libs", "gio-2.0"]);
  const fonte = path.join(import.meta.dirname, "servidor_de_notificacoes.c");
  await executar("cc", ["-std=c2x", "-o", saida, fonte, ...stdout.trim().split(/\s+/)]);
  return saida;
}

/** One Notify call as the server received it. */
export interface NotificacaoRecebida {
  id: number;
  /** Wall-clock milliseconds when the call arrived. */
  em: number;
  prazo: number;
  app: string;
  icone: string;
  titulo: string;
  corpo: string;
  acoes: string[];
  /** Text hints with their values; any other hint as true. */
  dicas: Record<string, string | true>;
}

export class ServidorDeNotificacoes {
  readonly recebidas: NotificacaoRecebida[] = [];
  readonly fechadas: number[] = [];
  private constructor(private readonly processo: ChildProcess) {}

  /** Owns org.freedesktop.Notifications on the session bus; fails if another program already owns it. */
  static async iniciar(): Promise<ServidorDeNotificacoes> {
    binario ??= compilar();
    const processo = spawn(await binario, [], { stdio: ["pipe", "pipe", "inherit"] });
    const servidor = new ServidorDeNotificacoes(processo);
    return new Promise((resolve, reject) => {
      processo.on("exit", (codigo) => reject(new Error(`o servidor de notificações terminou (${codigo})`)));
      createInterface({ input: processo.stdout as NodeJS.ReadableStream }).on("line", (linha) => {
        if (linha === "pronto") resolve(servidor);
        else if (linha.startsWith("notify ")) servidor.recebidas.push(JSON.parse(linha.slice("notify ".length)));
        else if (linha.startsWith("fechada ")) servidor.fechadas.push(Number(linha.slice("fechada ".length)));
      });
    });
  }

  /** Waits until a notification satisfying `condicao` arrives; answers it, or undefined after `ms`. */
  async esperar(condicao: (n: NotificacaoRecebida) => boolean, ms = 15_000): Promise<NotificacaoRecebida | undefined> {
    const limite = Date.now() + ms;
    while (Date.now() < limite) {
      const achada = this.recebidas.find(condicao);
      if (achada) return achada;
      await dormir(20);
    }
    return undefined;
  }

  /** The user clicks the notification. */
  clicar(id: number): void {
    this.processo.stdin?.write(`clicar ${id}\n`);
  }

  encerrar(): Promise<void> {
    if (this.processo.exitCode !== null) return Promise.resolve();
    const terminou = new Promise<void>((resolve) => this.processo.on("exit", () => resolve()));
    this.processo.kill("SIGTERM");
    return terminou;
  }
}
