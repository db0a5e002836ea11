// What every scenario against the reference server shares: the server behind a pass-through the test can cut, a
// keyring for the vault, and signing in as the seed's account by reading the QR and approving it as the phone.
import { esvaziarCofre, garantirChaveiro } from "./chaveiro";
import type { Pagina } from "./pagina";
import { Passagem } from "./passagem";
import { ServidorDeReferencia } from "./servidor";

/** The small seed's account and its conversations. */
export const semente = {
  conta: "u_ana",
  direta: "dm_ana_bruno",
  grupo: "grp_familia",
  canal: "can_noticias",
} as const;

export interface Cenario {
  servidor: ServidorDeReferencia;
  /** The origin the app is given: the pass-through in front of the server. */
  passagem: Passagem;
}

export async function montarCenario(): Promise<Cenario> {
  await garantirChaveiro();
  const servidor = await ServidorDeReferencia.iniciar();
  const passagem = new Passagem(servidor.porta);
  await passagem.abrir();
  return { servidor, passagem };
}

/** Before each test: the seed again, the pass-through open, and a vault with nothing of the app's. */
export async function recomecar({ servidor, passagem }: Cenario): Promise<void> {
  await servidor.reiniciar();
  await passagem.fechar();
  await passagem.abrir();
  await esvaziarCofre();
}

export async function desmontarCenario(cenario: Cenario | undefined): Promise<void> {
  await cenario?.passagem.fechar();
  await cenario?.servidor.encerrar();
}

/** Reads the code off the sign-in screen, approves it as the phone and waits for the main frame. */
export async function entrarPeloQr(pagina: Pagina, servidor: ServidorDeReferencia): Promise<string> {
  const { texto } = await pagina.lerQr(30_000);
  await servidor.dev("POST", "pareamentos/aprovar", { qr: texto });
  await pagina.texto('[data-teste="frame"]', 30_000);
  return texto;
}
