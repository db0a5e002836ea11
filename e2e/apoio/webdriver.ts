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
  private fechada = false;

  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
    private readonly id: string,
  ) {}

  /** Starts WebKitWebDriver and a session on `binario` (the build's app unless given) in the environment `ambiente`. */
  static async abrir(ambiente: NodeJS.ProcessEnv, binario = binarioDoApp): Promise<SessaoWebDriver> {
    const porta = await portaLivre();
    // A process group of its own, so that ending it also ends the app the driver started and WebKit's helpers.
    // The page's console reaches the app's stderr, which the driver passes on: shown only when asked for.
    const driver = spawn("WebKitWebDriver", [`--port=${porta}`], {
      env: ambiente,
      stdio: ["ignore", "ignore", process.env.DOVURO_E2E_VERBOSO ? "inherit" : "ignore"],
      detached: true,
    });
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
        alwaysMatch: { "webkitgtk:browserOptions": { binary: binario, args: ["--automation"] } },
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

  /** The WebDriver id of the first element matching `seletor` (a CSS selector, or XPath when it starts with "/"). */
  async elemento(seletor: string): Promise<string> {
    const using = seletor.startsWith("/") ? "xpath" : "css selector";
    const elemento = (await this.comando("POST", "/element", { using, value: seletor })) as Record<string, string>;
    return Object.values(elemento)[0] as string;
  }

  /** Clicks the first element matching `seletor` as a user would (a real gesture, unlike a scripted click). */
  async clicar(seletor: string): Promise<void> {
    await this.comando("POST", `/element/${await this.elemento(seletor)}/click`, {});
  }

  /** Moves the pointer over the first element matching `seletor`, so what shows on hover shows. */
  async passarPor(seletor: string): Promise<void> {
    const elemento = await this.elemento(seletor);
    const origem = { "element-6066-11e4-a52e-4f735466cecf": elemento };
    await this.comando("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          // From a corner of the element to its middle: a move that starts where the pointer already is changes nothing.
          actions: [
            { type: "pointerMove", origin: origem, x: -2, y: -2 },
            { type: "pointerMove", origin: origem, x: 0, y: 0 },
          ],
        },
      ],
    });
  }

  /** Types `texto` into the element as keystrokes. */
  async digitar(seletor: string, texto: string): Promise<void> {
    await this.comando("POST", `/element/${await this.elemento(seletor)}/value`, { text: texto });
  }

  /**
   * Empties a text field with keystrokes (Ctrl+A, Backspace). WebDriver's own clear sets the value without an input
   * event a React field would see.
   */
  async apagarTexto(seletor: string): Promise<void> {
    await this.digitar(seletor, "\uE009a\uE000\uE003");
  }

  /** The web view's picture as PNG bytes. */
  async capturaDeTela(): Promise<Buffer> {
    return Buffer.from((await this.comando("GET", "/screenshot")) as string, "base64");
  }

  /** Ends the session, the app (which may stay in the tray after its window closes) and the driver. */
  async fechar(): Promise<void> {
    if (this.fechada) return;
    this.fechada = true;
    try {
      await pedir(this.base, "DELETE", `/session/${this.id}`);
    } finally {
      await encerrarGrupo(this.driver);
    }
  }
}

/** SIGTERM to the whole group, SIGKILL to what is left after two seconds; answers once the group is gone. */
async function encerrarGrupo(processo: ChildProcess): Promise<void> {
  const pid = processo.pid;
  if (pid === undefined) return;
  const sinal = (qual: NodeJS.Signals | 0) => {
    try {
      process.kill(-pid, qual);
      return true;
    } catch {
      return false; // the group is gone
    }
  };
  sinal("SIGTERM");
  for (let i = 0; i < 20; i++) {
    await dormir(100);
    if (!sinal(0)) return;
  }
  sinal("SIGKILL");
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
