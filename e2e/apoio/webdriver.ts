// Just enough of the W3C WebDriver protocol to drive the app through WebKitWebDriver: a session on our own binary,
// navigation and scripts.
import { type ChildProcess, spawn } from "node:child_process";
import { createServer } from "node:net";

import { binarioDoApp, dormir } from "./app";

async function portaLivre(): Promise<number> {
  return new Promise((resolve, reject) => {
    const servidor = createServer();
    servidor.listen(0, "127.0.0.1", () => {
      const endereco = servidor.address();
      servidor.close(() => (typeof endereco === "object" && endereco ? resolve(endereco.port) : reject()));
    });
  });
}

export class SessaoWebDriver {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
    private readonly id: string,
  ) {}

  /** Starts WebKitWebDriver and a session on the app binary with `ambiente` as its environment. */
  static async abrir(ambiente: NodeJS.ProcessEnv): Promise<SessaoWebDriver> {
    const porta = await portaLivre();
    const driver = spawn("WebKitWebDriver", [`--port=${porta}`], { env: ambiente, stdio: "ignore" });
    const base = `http://127.0.0.1:${porta}`;
    for (let tentativa = 0; tentativa < 100; tentativa++) {
      try {
        if ((await fetch(`${base}/status`)).ok) break;
      } catch {
        await dormir(100);
      }
    }
    const resposta = await pedir(base, "POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary: binarioDoApp, args: ["--automation"] } },
      },
    });
    const sessao = new SessaoWebDriver(driver, base, (resposta as { sessionId: string }).sessionId);
    await sessao.comando("POST", "/timeouts", { script: 120_000, pageLoad: 30_000 });
    return sessao;
  }

  comando(metodo: string, caminho: string, corpo?: unknown): Promise<unknown> {
    return pedir(this.base, metodo, `/session/${this.id}${caminho}`, corpo);
  }

  navegar(url: string) {
    return this.comando("POST", "/url", { url });
  }

  /** Runs `script` in the page; it finishes by calling its last argument with the result. */
  executarAssincrono<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.comando("POST", "/execute/async", { script, args }) as Promise<T>;
  }

  executar<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.comando("POST", "/execute/sync", { script, args }) as Promise<T>;
  }

  /** Clicks the first element matching `seletor` as a user would (a real gesture, unlike a scripted click). */
  async clicar(seletor: string): Promise<void> {
    const elemento = (await this.comando("POST", "/element", { using: "css selector", value: seletor })) as Record<
      string,
      string
    >;
    const id = Object.values(elemento)[0];
    await this.comando("POST", `/element/${id}/click`, {});
  }

  async fechar(): Promise<void> {
    try {
      await pedir(this.base, "DELETE", `/session/${this.id}`);
    } finally {
      this.driver.kill("SIGTERM");
    }
  }
}

async function pedir(base: string, metodo: string, caminho: string, corpo?: unknown): Promise<unknown> {
  const resposta = await fetch(`${base}${caminho}`, {
    method: metodo,
    headers: { "Content-Type": "application/json" },
    body: corpo === undefined ? undefined : JSON.stringify(corpo),
  });
  const json = (await resposta.json()) as { value: unknown };
  if (!resposta.ok) throw new Error(`WebDriver ${metodo} ${caminho}: ${JSON.stringify(json.value)}`);
  return json.value;
}
