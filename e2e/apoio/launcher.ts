// The unread count the app shows on its launcher icon: the Unity LauncherEntry "Update" signal docks listen to,
// watched on the test's session bus.
import { type ChildProcess, spawn } from "node:child_process";
import { createInterface } from "node:readline";

export class ObservadorDoLauncher {
  /** Every count sent, oldest first. */
  readonly contagens: number[] = [];
  private constructor(private readonly processo: ChildProcess) {}

  static async iniciar(): Promise<ObservadorDoLauncher> {
    const processo = spawn(
      "dbus-monitor",
      ["--session", "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"],
      { stdio: ["ignore", "pipe", "ignore"] },
    );
    const observador = new ObservadorDoLauncher(processo);
    // The properties print as dict entries: the key's line, then its variant's line.
    let chave = "";
    let pronto: () => void = () => {};
    const virouMonitor = new Promise<void>((resolve) => {
      pronto = resolve;
    });
    createInterface({ input: processo.stdout as NodeJS.ReadableStream }).on("line", (linha) => {
      // Becoming a monitor drops its own bus name; from then on it sees every matching signal.
      if (linha.includes("member=NameLost")) pronto();
      const nome = /^\s*string "([^"]*)"/.exec(linha);
      if (nome) chave = nome[1] ?? "";
      const numero = /^\s*variant\s+int64 (-?\d+)/.exec(linha);
      if (numero && chave === "count") observador.contagens.push(Number(numero[1]));
    });
    await virouMonitor;
    return observador;
  }

  get ultima(): number | undefined {
    return this.contagens.at(-1);
  }

  encerrar() {
    this.processo.kill("SIGTERM");
  }
}
