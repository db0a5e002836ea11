// A TCP pass-through in front of the reference server. Closing it is, for the app, the server going away (every
// open connection drops and new ones are refused) while the server keeps its sessions; opening it again on the
// same port brings the server back.
import { type Server, type Socket, connect, createServer } from "node:net";

export class Passagem {
  private servidor: Server | null = null;
  private readonly conexoes = new Set<Socket>();
  porta = 0;

  constructor(private readonly portaDoServidor: number) {}

  /** Listens on 127.0.0.1, on the port used before when there was one, else on a free port. */
  abrir(): Promise<void> {
    const servidor = createServer((entrada) => {
      const saida = connect(this.portaDoServidor, "127.0.0.1");
      for (const [de, para] of [
        [entrada, saida],
        [saida, entrada],
      ] as const) {
        this.conexoes.add(de);
        de.pipe(para);
        de.on("error", () => para.destroy());
        de.on("close", () => {
          this.conexoes.delete(de);
          para.destroy();
        });
      }
    });
    this.servidor = servidor;
    return new Promise((resolve, reject) => {
      servidor.once("error", reject);
      servidor.listen(this.porta, "127.0.0.1", () => {
        const endereco = servidor.address();
        if (typeof endereco === "object" && endereco) this.porta = endereco.port;
        resolve();
      });
    });
  }

  get origem(): string {
    return `http://127.0.0.1:${this.porta}`;
  }

  fechar(): Promise<void> {
    const servidor = this.servidor;
    this.servidor = null;
    for (const conexao of this.conexoes) conexao.destroy();
    this.conexoes.clear();
    return new Promise((resolve) => (servidor ? servidor.close(() => resolve()) : resolve()));
  }
}
