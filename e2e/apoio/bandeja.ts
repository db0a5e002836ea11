// A stand-in for the desktop's tray host on the test's session bus, and D-Bus calls to the app's tray item.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

import { construcao } from "./app";

const executar = promisify(execFile);

export class ObservadorDeBandeja {
  readonly registrados: string[] = [];
  private constructor(private readonly processo: ChildProcess) {}

  /** Starts the watcher and answers once it owns its name on the bus. */
  static iniciar(): Promise<ObservadorDeBandeja> {
    const processo = spawn(path.join(construcao, "host/tests/dz-observador-de-bandeja"), [], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    const observador = new ObservadorDeBandeja(processo);
    return new Promise((resolve, reject) => {
      processo.on("exit", () => reject(new Error("o observador de bandeja terminou")));
      createInterface({ input: processo.stdout as NodeJS.ReadableStream }).on("line", (linha) => {
        if (linha === "pronto") resolve(observador);
        if (linha.startsWith("registrado ")) observador.registrados.push(linha.slice("registrado ".length));
      });
    });
  }

  encerrar() {
    this.processo.kill("SIGTERM");
  }
}

/** Calls a method on the app's tray item (bus name `servico`) and answers gdbus's text of the reply. */
export async function chamarNaBandeja(servico: string, objeto: string, metodo: string, ...args: string[]) {
  const { stdout } = await executar("gdbus", [
    "call",
    "--session",
    "--dest",
    servico,
    "--object-path",
    objeto,
    "--method",
    metodo,
    ...args,
  ]);
  return stdout;
}
