// What the settings dialog reads from and changes on the desktop: the window preferences, starting with the system,
// the app's version, quitting, and signing this computer out once the user said yes in the system's confirm box.
import {
  abreComOSistema,
  definirAbrirComOSistema,
  gravarPreferencias as gravarNoHost,
  type Preferencias,
  preferencias,
  sairDoApp,
} from "../../host/comandos";
import { informacoesDoApp } from "../../host/servicos";
import { ehObjeto } from "../../registros";
import { confirmar } from "../comum/sistema";
import { desconectar } from "../conta/pareamento";

export type { Preferencias };

export const PERGUNTA_DE_DESCONECTAR =
  "Desconectar este computador? As conversas guardadas aqui serão apagadas (continuam no celular).";

/** The host's window preferences; rejects when the answer is not the three switches. */
export async function lerPreferencias(): Promise<Preferencias> {
  const lidas: unknown = await preferencias();
  if (
    !ehObjeto(lidas) ||
    typeof lidas.abrirEscondido !== "boolean" ||
    typeof lidas.fecharEsconde !== "boolean" ||
    typeof lidas.iconeBandeja !== "boolean"
  )
    throw new Error("Preferências ilegíveis.");
  return { abrirEscondido: lidas.abrirEscondido, fecharEsconde: lidas.fecharEsconde, iconeBandeja: lidas.iconeBandeja };
}

/** Writes the whole record; rejects with the host's text. */
export const gravarPreferencias = (prefs: Preferencias): Promise<void> => gravarNoHost(prefs).then(() => undefined);

export const abreJuntoComOSistema = async (): Promise<boolean> => (await abreComOSistema()) === true;

/** Turns starting with the system on or off; rejects with the host's text. */
export const abrirJuntoComOSistema = (ligar: boolean): Promise<void> =>
  definirAbrirComOSistema(ligar).then(() => undefined);

/** The app's version as the host reports it; rejects when it reports none. */
export async function versaoDoApp(): Promise<string> {
  const { versao } = await informacoesDoApp();
  if (typeof versao !== "string" || versao === "") throw new Error("Versão desconhecida.");
  return versao;
}

/** Quits the app for good, tray included. */
export const fecharOApp = (): Promise<void> => sairDoApp().then(() => undefined);

/** Asks the system's confirm box whether to sign this computer out. No box counts as no: nothing is erased. */
export const querDesconectar = (): Promise<boolean> => confirmar(PERGUNTA_DE_DESCONECTAR, "Desconectar");

/** The user's own sign-out: the server is told and the sign-in screen shows no notice. */
export const desconectarEsteComputador = (): Promise<void> => desconectar(null, true);
