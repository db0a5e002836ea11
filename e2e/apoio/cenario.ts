// What every scenario against the reference server shares: the server (which a test may stop and start again on the
// same port, keeping its sessions), a keyring for the vault, and signing in as the seed's account by reading the QR
// and approving it as the phone.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { esvaziarCofre, garantirChaveiro } from "./chaveiro";
import type { Pagina } from "./pagina";
import { ServidorDeReferencia } from "./servidor";

/** The small seed's account, two of its friends (ids read from the server by their first names) and conversations. */
export const semente = {
  conta: "",
  bruno: "",
  carla: "",
  direta: "dm_ana_bruno",
  diretaJoao: "dm_ana_joao",
  grupo: "grp_familia",
  canal: "can_noticias",
};

export const conversasDaSemente: string[] = [semente.direta, semente.diretaJoao, semente.grupo, semente.canal];

export class Cenario {
  private constructor(
    public servidor: ServidorDeReferencia,
    private readonly pasta: string,
  ) {}

  static async montar(): Promise<Cenario> {
    await garantirChaveiro();
    const pasta = mkdtempSync(path.join(tmpdir(), "dz-e2e-servidor-"));
    return new Cenario(await ServidorDeReferencia.iniciar(0, path.join(pasta, "sessoes.json")), pasta);
  }

  /** Before each test: the server running with the seed again, and a vault with nothing of the app's. */
  async recomecar(): Promise<void> {
    if (!this.servidor.rodando) await this.religar();
    await this.servidor.reiniciar();
    await esvaziarCofre();
    const estado = await this.servidor.dev<{ contaPrincipal: string; usuarios: { id: string; name: string }[] }>(
      "GET",
      "estado",
    );
    const idDe = (nome: string) => estado.usuarios.find((u) => u.name.split(" ")[0] === nome)?.id ?? "";
    Object.assign(semente, { conta: estado.contaPrincipal, bruno: idDe("Bruno"), carla: idDe("Carla") });
  }

  /** Stops the server process; its sessions are kept for `religar`. */
  pararServidor(): Promise<void> {
    return this.servidor.encerrar();
  }

  /** Starts the server again on the same port, with the seed's data and the sessions it had. */
  async religar(): Promise<void> {
    this.servidor = await ServidorDeReferencia.iniciar(this.servidor.porta, path.join(this.pasta, "sessoes.json"));
  }

  async desmontar(): Promise<void> {
    await this.servidor.encerrar();
    rmSync(this.pasta, { recursive: true, force: true });
  }
}

/** Reads the code off the sign-in screen, approves it as the phone and waits for the main frame. */
export async function entrarPeloQr(pagina: Pagina, servidor: ServidorDeReferencia): Promise<{ sessionId: string }> {
  const { texto } = await pagina.lerQr(30_000);
  const aprovacao = await servidor.dev<{ sessionId: string }>("POST", "pareamentos/aprovar", { qr: texto });
  await pagina.texto('[data-teste="frame"]', 30_000);
  return aprovacao;
}
