// The system's light or dark preference as the app reads it: through the desktop's settings portal, which the
// test's D-Bus session does not have. The stand-in is compiled from portal_de_aparencia.c on first use.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

const executar = promisify(execFile);
let binario: Promise<string> | undefined;

async function compilar(): Promise<string> {
  const saida = path.join(mkdtempSync(path.join(tmpdir(), "dz-e2e-portal-")), "portal");
  const { stdout } = await executar("pkg-config", ["--cflags", "--libs", "gio-2.0"]);
  await executar("cc", ["-std=c2x", "-o", saida, path.join(import.meta.dirname, "portal_de_aparencia.c"), ...stdout.trim().split(/\s+/)]);
  return saida;
}

export class PortalDeAparencia {
  private constructor(private readonly processo: ChildProcess) {}

  /** Owns the portal's name on the session bus and answers `esquema` (1 dark, 2 light) until ended. */
  static async iniciar(esquema: "escuro" | "claro"): Promise<PortalDeAparencia> {
    binario ??= compilar();
    const processo = spawn(await binario, [esquema === "claro" ? "2" : "1"], { stdio: ["ignore", "pipe", "inherit"] });
    return new Promise((resolve, reject) => {
      processo.on("exit", (codigo) => reject(new Error(`o portal de aparência terminou (${codigo})`)));
      createInterface({ input: processo.stdout as NodeJS.ReadableStream }).once("line", () =>
        resolve(new PortalDeAparencia(processo)),
      );
    });
  }

  encerrar(): Promise<void> {
    if (this.processo.exitCode !== null) return Promise.resolve();
    const terminou = new Promise<void>((resolve) => this.processo.on("exit", () => resolve()));
    this.processo.kill("SIGTERM");
    return terminou;
  }
}
