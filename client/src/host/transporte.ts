// The one way the page reaches the host. Inside the app the host answers on ipc://localhost; while developing in a
// plain browser, the same dispatcher is served by dovuro-ponte on loopback, named by VITE_PONTE_URL and
// VITE_PONTE_TOKEN at build time.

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

/** Sends one request to the host and resolves with its JSON answer; a refusal rejects with the host's text. */
export async function enviarAoHost(
  caminho: string,
  corpo: BodyInit,
  cabecalhos: Record<string, string> = {},
): Promise<unknown> {
  const alvo = destino();
  const resposta = await fetch(`${alvo.base}/${caminho}`, {
    method: "POST",
    headers: { ...alvo.cabecalhos, ...cabecalhos },
    body: corpo,
  });
  const texto = await resposta.text();
  const valor: unknown = texto === "" ? null : JSON.parse(texto);
  if (!resposta.ok) {
    return Promise.reject(typeof valor === "string" ? valor : `Falha do host (${resposta.status})`);
  }
  return valor;
}

/** Calls a JSON command with its argument object. */
export function chamar<T>(comando: string, args: object = {}): Promise<T> {
  return enviarAoHost(comando, JSON.stringify(args), { "Content-Type": "application/json" }) as Promise<T>;
}
