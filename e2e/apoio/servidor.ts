// The reference server as the app's peer: its own process with the small seed, and its /dev/ control API, which
// plays the phone and the other people.
import { type ChildProcess, spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";

import { raiz } from "./app";

export class ServidorDeReferencia {
  private constructor(
    private readonly processo: ChildProcess,
    /** "http://127.0.0.1:<porta>", without the final slash. */
    readonly origem: string,
  ) {}

  /**
   * Starts `devserver/run` and answers once it prints its origin. `porta` 0 takes a free port; with `sessoes`, the
   * sessions are written to that file when the server stops and read back when it starts again, so an app paired
   * before a restart stays signed in.
   */
  static iniciar(porta = 0, sessoes?: string): Promise<ServidorDeReferencia> {
    const args = ["--porta", String(porta), ...(sessoes ? ["--sessoes", sessoes] : [])];
    const processo = spawn(path.join(raiz, "devserver/run"), args, { stdio: ["ignore", "pipe", "pipe"] });
    processo.stderr?.on("data", (d) => {
      if (process.env.DOVURO_E2E_VERBOSO) process.stderr.write(d);
    });
    return new Promise((resolve, reject) => {
      const espera = setTimeout(() => reject(new Error("o servidor de referência não ficou pronto em 60 s")), 60_000);
      processo.on("exit", (codigo) => reject(new Error(`o servidor de referência terminou (${codigo})`)));
      createInterface({ input: processo.stdout as NodeJS.ReadableStream }).once("line", (linha) => {
        clearTimeout(espera);
        resolve(new ServidorDeReferencia(processo, linha.trim().replace(/\/+$/, "")));
      });
    });
  }

  get rodando(): boolean {
    return this.processo.exitCode === null && this.processo.signalCode === null;
  }

  get porta(): number {
    return Number(new URL(this.origem).port);
  }

  /** Calls the control API; a refusal throws with the server's answer. */
  async dev<T = unknown>(metodo: string, caminho: string, corpo?: unknown): Promise<T> {
    const resposta = await fetch(`${this.origem}/dev/${caminho}`, {
      method: metodo,
      headers: { "Content-Type": "application/json" },
      body: corpo === undefined ? undefined : JSON.stringify(corpo),
    });
    const texto = await resposta.text();
    if (!resposta.ok) throw new Error(`/dev/${caminho} respondeu ${resposta.status}: ${texto}`);
    return (texto === "" ? null : JSON.parse(texto)) as T;
  }

  /** Back to the small seed and the default settings. */
  reiniciar(): Promise<unknown> {
    return this.dev("POST", "reiniciar", { semente: "basica" });
  }

  /** A message from someone else, as the server stores it. */
  enviarComo(de: string, conversationId: string, content: string): Promise<{ id: number; publicId: string }> {
    return this.dev("POST", "mensagens", { de, conversationId, content });
  }

  encerrar(): Promise<void> {
    if (!this.rodando) return Promise.resolve();
    const terminou = new Promise<void>((resolve) => this.processo.on("exit", () => resolve()));
    this.processo.kill("SIGTERM");
    return terminou;
  }
}
