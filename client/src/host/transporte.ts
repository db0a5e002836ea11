// The one way the page reaches the host. Inside the app a JSON call goes over the host's message handler "ponte",
// which hands the whole answer back as one value (a large answer read through ipc:// reaches the page in small
// chunks); byte bodies go to ipc://localhost. While developing in a plain browser, the same dispatcher is served by
// dovuro-ponte on loopback, named by VITE_PONTE_URL and VITE_PONTE_TOKEN at build time.

/** A host command refused: the host's own text, shown to the user unchanged. */
export type ErroDoHost = string;

interface Destino {
  base: string;
  cabecalhos: Record<string, string>;
}

function destino(): Destino {
  const ponte = import.meta.env.VITE_PONTE_URL as string | undefined;
  if (ponte && location.protocol !== "app:") {
    const token = (import.meta.env.VITE_PONTE_TOKEN as string | undefined) ?? "";
    return { base: ponte.replace(/\/+$/, ""), cabecalhos: { Authorization: `Bearer ${token}` } };
  }
  return { base: "ipc://localhost", cabecalhos: {} };
}

/** What the host's message handler answers: the HTTP status and JSON text ipc:// would have answered. */
interface RespostaDaPonte {
  status: number;
  texto: string;
}

interface PonteDeMensagens {
  postMessage(mensagem: { caminho: string; corpo: string; chave: string }): Promise<RespostaDaPonte>;
}

interface JanelaDoApp {
  webkit?: { messageHandlers?: { ponte?: PonteDeMensagens } };
  /** The key the host gives this window's top frame alone: every frame reaches the handler, only this one is heard. */
  __chaveDaPonte?: string;
}

function ponteDeMensagens(): PonteDeMensagens | undefined {
  return (globalThis as JanelaDoApp).webkit?.messageHandlers?.ponte;
}

function lerResposta(status: number, texto: string): unknown {
  const valor: unknown = texto === "" ? null : JSON.parse(texto);
  if (status < 200 || status > 299) {
    throw typeof valor === "string" ? valor : `Falha do host (${status})`;
  }
  return valor;
}

/** Sends one request to the host and resolves with its JSON answer; a refusal rejects with the host's text. */
export async function enviarAoHost(
  caminho: string,
  corpo: BodyInit,
  cabecalhos: Record<string, string> = {},
): Promise<unknown> {
  const alvo = destino();
  const ponte = alvo.base === "ipc://localhost" ? ponteDeMensagens() : undefined;
  if (ponte && typeof corpo === "string") {
    const chave = (globalThis as JanelaDoApp).__chaveDaPonte ?? "";
    const { status, texto } = await ponte.postMessage({ caminho, corpo, chave });
    return lerResposta(status, texto);
  }
  const resposta = await fetch(`${alvo.base}/${caminho}`, {
    method: "POST",
    headers: { ...alvo.cabecalhos, ...cabecalhos },
    // A Blob body reaches a WebKitGTK scheme handler as a reference to the web process's blob store, which the
    // host's process cannot resolve: reading it there ends the app. The bytes themselves always can be read.
    body: corpo instanceof Blob ? await corpo.arrayBuffer() : corpo,
  });
  return lerResposta(resposta.status, await resposta.text());
}

/** Calls a JSON command with its argument object. */
export function chamar<T>(comando: string, args: object = {}): Promise<T> {
  return enviarAoHost(comando, JSON.stringify(args), { "Content-Type": "application/json" }) as Promise<T>;
}
