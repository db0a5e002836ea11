// Connects the client core to the desktop around the page: REST through the host's HTTP service, and the server
// origin from the app's own settings.

import { transporteDoHost } from "../../host/http";
import { informacoesDoApp } from "../../host/servicos";
import { definirOrigem, definirTransporte } from "./http";

/** Installs the host's transport and reads the server origin. Start-up awaits it before the first request. */
export async function ligarAoHost(): Promise<void> {
  definirTransporte(transporteDoHost);
  definirOrigem((await informacoesDoApp()).servidor);
}
