// One typed function per shell service: what the desktop around the page offers besides the commands.
import { chamar } from "./transporte";

export interface InformacoesDoApp {
  nome: string;
  versao: string;
  /** The messaging server's origin, without a trailing slash. */
  servidor: string;
}

export const informacoesDoApp = () => chamar<InformacoesDoApp>("shell/app");
