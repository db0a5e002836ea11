// Connects the client core to the desktop around the page: REST through the host's HTTP service, and the server
// origin from the app's own settings.
import { definirOrigem, definirTransporte } from "../core/http";
import { transporteDoHost } from "./http";
import { informacoesDoApp } from "./servicos";

/** Installs the host's transport and reads the server origin. Start-up awaits it before the first request. */
export async function ligarAoHost(): Promise<void> {
  definirTransporte(transporteDoHost);
  definirOrigem((await informacoesDoApp()).servidor);
}
